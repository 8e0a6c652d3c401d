/*
 * Connects a form to a plug-in library chosen by menu number. When the form is shown,
 * DLLPontoEntrada loads the listing, hooks the named fields and builds the buttons; later a focus
 * change or a click reaches MontaValoresCampos, which collects the values, has
 * ExecutaDLLCustomizado send them and AplicaCamposRetorno write the answer back. SetForm must come
 * before DLLPontoEntrada, which returns at once without a form. FMenu, set there, selects the
 * library in both phases, and FCamposLigados carries the hooked fields from the first phase to the
 * second.
 */
#include "modules/customers/uPontoEntrada.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <optional>

#include "controls/edits/DBCheckBoxQOR.h"
#include "controls/edits/DBComboBoxQOR.h"
#include "controls/edits/DBDatePicker.h"
#include "controls/edits/DBEdit.h"
#include "controls/edits/DBEditNumero.h"
#include "controls/edits/DatePicker.h"
#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "controls/edits/RadioGroup.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetErrors.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/libs/PluginLibrary.h"
#include "platform/libs/SiblingText.h"

using nlohmann::ordered_json;

const QString TPontoEntrada::kPasta = QStringLiteral("CustomizacaoDLL");

namespace {

// Dynamic property meaning "do not hook this field". Windows set it through MarcaSaidaPropria, and
// LeCamposBotoes sets it on the fields it has just hooked.
const char* const kSaidaPropria = "SaidaPropria";
// Day zero of the Delphi date count. A picker whose date formats to this text is sent as empty,
// not as a real day in 1899.
const QString kDataVazia = QStringLiteral("30/12/1899");
const int kLarguraPainel = 185;
const int kAlturaPainel = 41;
const int kAlturaBotao = 23;

// Scope guard, so the wait cursor is taken back on early returns and exceptions too. Qt stacks
// override cursors, which is why copying is forbidden: a copy would pop one more than was pushed.
class TAmpulheta {
public:
    TAmpulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TAmpulheta() { QApplication::restoreOverrideCursor(); }
    TAmpulheta(const TAmpulheta&) = delete;
    TAmpulheta& operator=(const TAmpulheta&) = delete;
};

// An edit or a combo inside a control of several parts is that control's business.
bool ParteDeComposto(const QWidget& w) {
    // Climbs the whole parent chain, because an inner edit may sit several levels down. It starts
    // at the parent, so a combo placed directly on a form does not count as part of itself.
    for (const QWidget* pai = w.parentWidget(); pai != nullptr; pai = pai->parentWidget()) {
        if (qobject_cast<const TDatePicker*>(pai) || qobject_cast<const TDBDatePicker*>(pai) ||
            qobject_cast<const TEditSelRegistro*>(pai) || qobject_cast<const QComboBox*>(pai) ||
            qobject_cast<const QAbstractSpinBox*>(pai)) {
            return true;
        }
    }
    return false;
}

bool EhEdicaoSimples(const QWidget& w) {
    // The data-bound edits are left out because AplicaValor must write those through their
    // dataset, not just change the text.
    return qobject_cast<const QLineEdit*>(&w) && !qobject_cast<const TDBEdit*>(&w) &&
           !qobject_cast<const TDBEditNumero*>(&w) && !ParteDeComposto(w);
}

// The value a field sends, by its kind; none for a control that is not a field.
std::optional<QString> ValorEnviado(QWidget& w) {
    if (qobject_cast<TDBEdit*>(&w) || qobject_cast<TDBEditNumero*>(&w) || EhEdicaoSimples(w)) {
        return static_cast<QLineEdit&>(w).text();
    }
    if (auto* combo = qobject_cast<QComboBox*>(&w); combo && !ParteDeComposto(w)) {
        return combo->currentText();
    }
    if (auto* data = qobject_cast<TDBDatePicker*>(&w)) {
        const QString texto = FormatDateTime(QStringLiteral("dd/mm/yyyy"), data->Date(), TFormatSettings{});
        return texto == kDataVazia ? QString() : texto;
    }
    if (auto* grupo = qobject_cast<TRadioGroup*>(&w)) {
        // With no item to read, the group is still sent, as empty text.
        const QAbstractButton* item = grupo->Item(grupo->ItemIndex());
        return item ? item->text() : QString();
    }
    if (auto* marca = qobject_cast<TDBCheckBox*>(&w)) {
        // A check box without a field behind it sends empty text; its visual state is not used.
        return marca->Field() ? marca->Field()->AsString() : QString();
    }
    if (auto* selecao = qobject_cast<TDBEditSelRegistro*>(&w)) {
        // Text and label travel as one string: text 15 with label ABC is sent as "15 - ABC", and
        // with both empty the separator alone is sent.
        return selecao->Text() + QStringLiteral(" - ") + selecao->LabelCaption();
    }
    // Different from an empty string: nullopt keeps the widget out of the request altogether,
    // while an empty value is sent under its name.
    return std::nullopt;
}

// The fields after which a plug-in may ask to be called.
bool PodeSerLigado(const QWidget& w) {
    return qobject_cast<const TDBEdit*>(&w) || qobject_cast<const TDBEditNumero*>(&w) || EhEdicaoSimples(w) ||
           (qobject_cast<const QComboBox*>(&w) && !ParteDeComposto(w)) || qobject_cast<const TDBDatePicker*>(&w) ||
           qobject_cast<const TRadioGroup*>(&w) || qobject_cast<const TDBCheckBox*>(&w);
}

template <typename Controle>
void GravaNoCampo(Controle& controle, const QString& valor) {
    TDataSet* ds = controle.DataSource() ? controle.DataSource()->DataSet() : nullptr;
    if (ds == nullptr) {
        // The exception leaves AplicaCamposRetorno midway: values already written stay, and the
        // rest of the answer is not applied.
        throw EDatabaseError(QStringLiteral("%1: Missing DataSource").arg(controle.objectName()));
    }
    ds->FieldByName(controle.DataField()).SetAsString(valor);
}

// The item whose name part (before "=") is the name; -1 when none has it.
int IndicePorNome(const QStringList& itens, const QString& nome) {
    // With the items "S=Sim" and "N=Nao", the name "N" gives 1 and "Sim" gives -1. The comparison
    // is case-sensitive, an item without "=" is skipped, and the first match wins.
    for (int i = 0; i < itens.size(); ++i) {
        const int igual = itens[i].indexOf(QLatin1Char('='));
        if (igual >= 0 && itens[i].left(igual) == nome) {
            return i;
        }
    }
    return -1;
}

// Writes an answered value into a field, once for each kind the field is.
void AplicaValor(QWidget& w, const QString& valor) {
    // The first matching branch wins. Data-bound combos are tested before the generic QComboBox,
    // whose branch only changes the selection and writes no dataset field.
    if (auto* edicao = qobject_cast<TDBEdit*>(&w)) {
        GravaNoCampo(*edicao, valor);
    } else if (auto* numero = qobject_cast<TDBEditNumero*>(&w)) {
        GravaNoCampo(*numero, valor);
        numero->setText(valor);
    } else if (auto* numerica = qobject_cast<TEditNumero*>(&w)) {
        numerica->setText(valor);
        numerica->SetText(valor);
    } else if (EhEdicaoSimples(w)) {
        static_cast<QLineEdit&>(w).setText(valor);
    } else if (auto* lista = qobject_cast<TDBLookupComboBox*>(&w)) {
        GravaNoCampo(*lista, valor);
    } else if (auto* comboDados = qobject_cast<TDBComboBoxQOR*>(&w)) {
        GravaNoCampo(*comboDados, valor);
    } else if (auto* marca = qobject_cast<TDBCheckBox*>(&w)) {
        GravaNoCampo(*marca, valor);
    } else if (auto* combo = qobject_cast<QComboBox*>(&w); combo && !ParteDeComposto(w)) {
        QStringList itens;
        for (int i = 0; i < combo->count(); ++i) {
            itens << combo->itemText(i);
        }
        // The answer has to carry the part before "=", although ValorEnviado sends the whole item
        // text. An unknown name gives -1, which clears the combo's selection.
        combo->setCurrentIndex(IndicePorNome(itens, valor));
    } else if (auto* grupo = qobject_cast<TRadioGroup*>(&w)) {
        QStringList itens;
        for (int i = 0; i < grupo->Count(); ++i) {
            itens << grupo->Item(i)->text();
        }
        grupo->SetItemIndex(IndicePorNome(itens, valor));
    } else if (auto* data = qobject_cast<TDBDatePicker*>(&w)) {
        data->SetDate(StrToDate(valor, TFormatSettings{}));
    }
}

QString TextoDoValor(const ordered_json& valor) {
    // Strings are taken without their quotes and other types as their JSON text: 12 becomes "12",
    // true becomes "true", and null becomes empty text.
    if (valor.is_string()) {
        return QString::fromStdString(valor.get<std::string>());
    }
    return valor.is_null() ? QString() : QString::fromStdString(valor.dump());
}

// A list of the listing or the answer; absent, null or of another type, it is empty.
const ordered_json& Lista(const ordered_json& json, const char* chave) {
    // Static because the function returns a reference; a local array would be gone by the time the
    // caller iterates. For the same reason a found list lives only as long as the JSON it was
    // taken from.
    static const ordered_json vazia = ordered_json::array();
    if (!json.is_object()) {
        return vazia;
    }
    const auto item = json.find(chave);
    return item != json.end() && item->is_array() ? *item : vazia;
}

QString Texto(const ordered_json& json, const char* chave) {
    if (!json.is_object()) {
        return QString();
    }
    const auto item = json.find(chave);
    return item != json.end() ? TextoDoValor(*item) : QString();
}

// A text that is not JSON counts as an absent answer.
ordered_json LeJson(const QString& texto, const QString& nomeDLL) {
    // A null string means that no text came and passes silently; an empty but non-null string goes
    // on to the parser and is logged as invalid.
    if (texto.isNull()) {
        return nullptr;
    }
    // The last argument turns parser exceptions off, so bad text comes back as a discarded value,
    // tested next.
    ordered_json json = ordered_json::parse(texto.toStdString(), nullptr, false);
    if (json.is_discarded()) {
        qWarning().noquote() << "Resposta que não é JSON da biblioteca" << nomeDLL;
        return nullptr;
    }
    return json;
}

// The plug-in, or null: a refused one is never loaded and the user is told why; one that cannot be
// loaded is skipped.
std::unique_ptr<TSiblingLibrary> CarregaPlugin(const QString& nomeDLL) {
    try {
        return TPluginLibrary::Load(TPontoEntrada::kPasta, nomeDLL);
    } catch (const EPluginRefused& e) {
        ExibeMensagem(e.Message(), mtWarning, {mbOK});
    } catch (const ELibraryError& e) {
        qWarning().noquote() << e.Message();
    }
    return nullptr;
}

// Empty, or a name a component can bear.
bool NomeDeComponente(const QString& nome) {
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return nome.isEmpty() || identificador.match(nome).hasMatch();
}

}  // namespace

// Has to be called before DLLPontoEntrada runs: the mark is tested while fields are being hooked,
// and setting it later does not unhook one.
void MarcaSaidaPropria(QWidget& campo) {
    campo.setProperty(kSaidaPropria, true);
}

TPontoEntrada::TPontoEntrada(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("PontoEntrada"));
    setWindowFlags(Qt::Tool);
    pnlPontoEntrada = new QFrame(this);
    pnlPontoEntrada->setObjectName(QStringLiteral("pnlPontoEntrada"));
    pnlPontoEntrada->setFrameShape(QFrame::NoFrame);
    pnlPontoEntrada->setGeometry(1, 1, kLarguraPainel, kAlturaPainel);
    setFixedSize(kLarguraPainel + 2, kAlturaPainel + 2);
    if (auto* aplicacao = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The signal covers the whole application, so CampoDeixado also runs for focus changes in
        // other windows and has to filter them.
        connect(aplicacao, &QApplication::focusChanged, this, &TPontoEntrada::CampoDeixado);
    }
}

// The dialog's own destructor hides it, which moves the focus: by then this part of the object is gone.
TPontoEntrada::~TPontoEntrada() {
    if (auto* aplicacao = QCoreApplication::instance())
        disconnect(aplicacao, nullptr, this, nullptr);
}

QString TPontoEntrada::NomeDLL() const {
    // Menu 120 gives customizacao_120.so. Before DLLPontoEntrada has stored a menu, the number is
    // 0.
    return QStringLiteral("customizacao_") + QString::number(FMenu) + QStringLiteral(".so");
}

void TPontoEntrada::DLLPontoEntrada() {
    if (FForm.isNull() || Aplicacao == nullptr) {
        return;
    }
    // Tells a developer the names a plug-in uses.
    if (Aplicacao->Desenvolvimento == QLatin1String("S") && Aplicacao->GrupoUsu == 0) {
        for (QWidget* w : FForm->findChildren<QWidget*>()) {
            if (qobject_cast<TDBEdit*>(w) || qobject_cast<TDBEditNumero*>(w) || qobject_cast<TDBComboBoxQOR*>(w)) {
                w->setToolTip(QStringLiteral("Campo de ponto de entrada: (") + w->objectName() + QLatin1Char(')'));
            }
        }
    }
    // Must be stored before NomeDLL is called just below, since the file name is built from it.
    FMenu = Aplicacao->UltimoMenuChamado;
    if (!ExisteDLLCustomizacao(NomeDLL())) {
        return;
    }
    try {
        CarregaDLLCustomizacao();
    } catch (const Exception& e) {
        ExibeMensagem(e.Message(), mtError, {mbOK});
        return;
    }
    if (auto* botao = FForm->findChild<QToolButton*>(QStringLiteral("btnPontoEntrada"))) {
        botao->setVisible(true);
    }
    // MontaValoresCampos sends the window title as FORMNAME, so the plug-in receives it with this
    // suffix unless the title changes afterwards.
    FForm->setWindowTitle(FForm->windowTitle() + QStringLiteral(" - DLL Customizada"));
}

bool TPontoEntrada::ExisteDLLCustomizacao(const QString& nome) const {
    // Looks for the name in the folder's listing; a name differing only in case counts as absent,
    // and a missing folder simply means no plug-in.
    const QDir pasta(QDir(TSiblingLibrary::LibraryFolder()).filePath(kPasta));
    if (!pasta.exists()) {
        return false;
    }
    return pasta
        .entryList({QStringLiteral("*.so")},
                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::CaseSensitive)
        .contains(nome);
}

void TPontoEntrada::CarregaDLLCustomizacao() {
    TAmpulheta ampulheta;
    // The library is released when this method returns, so what is kept from it has to be a copy:
    // the listing is parsed into JsonDLL.
    const std::unique_ptr<TSiblingLibrary> plugin = CarregaPlugin(NomeDLL());
    if (!plugin) {
        return;
    }
    QString listagem;
    try {
        listagem = TSiblingText::Of<>(*plugin, "DLLListaCamposBotoes");
    } catch (const ELibraryError& e) {
        qWarning().noquote() << e.Message();
        return;
    }
    // A null result is harmless to the two steps below: Lista turns it into an empty list, so no
    // field is hooked and no button is created.
    JsonDLL = LeJson(listagem, NomeDLL());
    LeCamposBotoes(JsonDLL);
    MontaFormPontoEntrada();
}

void TPontoEntrada::LeCamposBotoes(const ordered_json& listagem) {
    if (FForm.isNull()) {
        return;
    }
    for (const ordered_json& item : Lista(listagem, "INCLUIREVENTOBTN")) {
        const QString nome = Texto(item, "CAMPO");
        if (nome.isEmpty()) {
            continue;
        }
        // Several widgets may bear the same name, and each one that qualifies is hooked.
        for (QWidget* campo : FForm->findChildren<QWidget*>(nome)) {
            // A field with an exit handler of its own keeps it; a field named twice is hooked once.
            if (PodeSerLigado(*campo) && !campo->property(kSaidaPropria).toBool()) {
                // Marking the field here is what makes a repeated CAMPO entry skip it.
                MarcaSaidaPropria(*campo);
                // Stored as a QPointer, which turns null if the form deletes the field;
                // CampoDeixado tests for that.
                FCamposLigados.append(campo);
            }
        }
    }
}

void TPontoEntrada::MontaFormPontoEntrada() {
    setWindowTitle(QStringLiteral("Ponto de entrada"));
    // Buttons come before the move, because they can enlarge the dialog and the centring below
    // uses its final size.
    CriaBotoesCustomizados(JsonDLL);
    const QRect tela = (screen() ? screen() : QGuiApplication::primaryScreen())->geometry();
    // Adding the screen's origin keeps the dialog on its own monitor. On a 1920-pixel-wide screen
    // starting at 0, a 187-pixel dialog gets x = 960 - 94 = 866.
    move(tela.x() + qRound(tela.width() / 2.0) - qRound(width() / 2.0),
         tela.y() + qRound(tela.height() / 2.0) - qRound(height() / 2.0));
}

void TPontoEntrada::CriaBotoesCustomizados(const ordered_json& listagem) {
    QStringList entradas;
    for (const ordered_json& item : Lista(listagem, "BOTAOCUSTOMIZADO")) {
        entradas << Texto(item, "TEXTO") + QLatin1Char(';') + Texto(item, "EVENTO");
    }
    for (const QString& entrada : entradas) {
        const QStringList partes = entrada.split(QLatin1Char(';'));
        const QString nome = partes.value(1);
        // An empty name is accepted. A bad one throws up to DLLPontoEntrada, which shows the
        // message; buttons created earlier in the loop remain.
        if (!NomeDeComponente(nome)) {
            throw Exception(QStringLiteral("'%1' is not a valid component name").arg(nome));
        }
        // The panel owns the button, which also lets the findChildren call below include it in the
        // layout.
        auto* botao = new QPushButton(partes.value(0), pnlPontoEntrada);
        botao->setObjectName(nome);
        // Push buttons in a QDialog are auto-default, so Enter could otherwise press a plug-in
        // button by accident.
        botao->setAutoDefault(false);
        // Capturing the raw pointer is sound because the connection ends when the button is
        // destroyed.
        connect(botao, &QPushButton::clicked, this, [this, botao] { MontaValoresCampos(botao); });
        // Stacked from the top in the listing's order; the panel grows past its designed size rather
        // than hide a button or cut its caption.
        const QList<QPushButton*> botoes = pnlPontoEntrada->findChildren<QPushButton*>();
        int largura = kLarguraPainel;
        for (QPushButton* b : botoes) {
            largura = std::max(largura, b->sizeHint().width());
        }
        // The whole stack is laid out again for each new button, since a wide caption widens the
        // earlier ones too. Three buttons 25 pixels high get tops 0, 25 and 50, so the panel
        // becomes 75 high; a single one leaves it at its minimum of 41.
        int topo = 0;
        for (QPushButton* b : botoes) {
            const int altura = std::max(kAlturaBotao, b->sizeHint().height());
            b->setGeometry(0, topo, largura, altura);
            // A child added to a parent that is already visible stays hidden until it is shown.
            b->show();
            topo += altura;
        }
        pnlPontoEntrada->setGeometry(1, 1, largura, std::max(kAlturaPainel, topo));
        // The 2 extra pixels keep the one-pixel margin on each side of the panel.
        setFixedSize(pnlPontoEntrada->width() + 2, pnlPontoEntrada->height() + 2);
    }
}

void TPontoEntrada::CampoDeixado(QWidget* antes, QWidget* agora) {
    // Qt passes null when focus comes from or goes to nothing in this application, such as another
    // program's window; that does not count as leaving a field.
    if (antes == nullptr || agora == nullptr) {
        return;
    }
    for (const QPointer<QWidget>& campo : FCamposLigados) {
        // The ancestor tests cover controls made of several parts: moving focus between two inner
        // widgets of one field is not an exit, while moving from an inner widget to another field
        // is.
        const bool saiu = campo && (campo == antes || campo->isAncestorOf(antes)) && campo != agora &&
                          !campo->isAncestorOf(agora);
        // Only a move to another control of the same window leaves the field.
        if (saiu && agora->window() == campo->window()) {
            MontaValoresCampos(campo);
            return;
        }
    }
}

void TPontoEntrada::MontaValoresCampos(QWidget* origem) {
    if (FForm.isNull() || origem == nullptr || Aplicacao == nullptr) {
        return;
    }
    ordered_json valores = ordered_json::object();
    for (QWidget* w : FForm->findChildren<QWidget*>()) {
        // The object name is the JSON key, so a widget without one has nothing to be sent under.
        // When two fields share a name, the later one replaces the earlier value.
        if (w->objectName().isEmpty()) {
            continue;
        }
        if (const std::optional<QString> valor = ValorEnviado(*w)) {
            valores[w->objectName().toStdString()] = valor->toStdString();
        }
    }
    ordered_json pedido = ordered_json::object();
    pedido["FORMNAME"] = FForm->windowTitle().toStdString();
    pedido["CAMPOCHAMADADLL"] = origem->objectName().toStdString();
    // The numbers are sent as JSON strings: company 1 goes out as "1".
    pedido["EMPRESA"] = QString::number(Aplicacao->Empresa).toStdString();
    pedido["REVENDA"] = QString::number(Aplicacao->Revenda).toStdString();
    // The explicit array call produces a list holding one object, the shape the plug-in interface
    // defines.
    pedido["VALORESCAMPOS"] = ordered_json::array({valores});
    try {
        ExecutaDLLCustomizado(pedido);
    } catch (const Exception& e) {
        ExibeMensagem(e.Message(), mtError, {mbOK});
    }
}

void TPontoEntrada::ExecutaDLLCustomizado(const ordered_json& pedido) {
    TAmpulheta ampulheta;
    const std::unique_ptr<TSiblingLibrary> plugin = CarregaPlugin(NomeDLL());
    if (!plugin) {
        return;
    }
    const QString texto = QString::fromStdString(pedido.dump());
    QString resposta;
    try {
        resposta = TSiblingText::Of<SBTextoIn>(*plugin, "DLLCustomizado", SiblingTextArg(texto));
    } catch (const ELibraryError& e) {
        qWarning().noquote() << e.Message();
        return;
    }
    // Without a usable answer, LeJson gives null and no field changes. The wait cursor stays on
    // until the values are written.
    AplicaCamposRetorno(LeJson(resposta, NomeDLL()));
}

void TPontoEntrada::AplicaCamposRetorno(const ordered_json& resposta) {
    if (FForm.isNull()) {
        return;
    }
    for (const ordered_json& objeto : Lista(resposta, "CAMPORETORNO")) {
        if (!objeto.is_object()) {
            continue;
        }
        // Fields are written in the order the answer lists them, because ordered_json keeps
        // insertion order.
        for (auto par = objeto.begin(); par != objeto.end(); ++par) {
            const QString nome = QString::fromStdString(par.key());
            // An empty name would make findChildren match widgets the answer never identified.
            if (nome.isEmpty()) {
                continue;
            }
            const QString valor = TextoDoValor(par.value());
            for (QWidget* campo : FForm->findChildren<QWidget*>(nome)) {
                AplicaValor(*campo, valor);
            }
        }
    }
}
