/*
 * Checks a typed code against rows kept in memory and shows the description that goes with it.
 * Text changes reach Mudou, which loads the rows when needed and displays what Procura finds;
 * leaving the edit reaches Valida, which confirms or refuses the code. BotaoClick takes a key from
 * ExecutaBusca and puts it in the edit, so a chosen code passes through the same two steps. A
 * lookup needs CarregaLista to have run, and FCarregada with FUltimoComando decides whether it
 * queries again. The data-aware class replaces Mudou and uses two flags to keep the field and the
 * edit from answering each other's changes.
 */
#include "controls/search/EditSelRegistro.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "controls/search/ufrmFindRegistro.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/connection/SQLDataSetVorn.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

namespace {

// The screen test's last question and answer, for the whole process.
int gMenuLembrado = 0;
// Valid only for the menu held in gMenuLembrado. The starting pair of 0 and false means that no
// query runs while MenuAtual is 0.
bool gTelaManutencao = false;

// Takes ASCII digits with points and commas anywhere: "1.234,5" passes as 12345, while "-5" and "1
// 2" do not. A blank text counts as not numeric.
bool CodigoNumerico(const QString& codigo) {
    QString t = codigo.trimmed();
    if (t.isEmpty()) {
        return false;
    }
    t.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

bool Preenchido(const QString& texto) {
    return !texto.trimmed().isEmpty();
}

// A query on a temporary dataset: true when it found a row, whose first column comes back.
bool Consulta(TSQLConnection* conexao, const QString& sql, QString& primeiro) {
    TSQLDataSet consulta;
    consulta.SetSQLConnection(conexao);
    consulta.SetCommandText(sql);
    consulta.Open();
    const bool achou = !consulta.IsEmpty();
    // Emptied when no row came, so a value left from an earlier call cannot pass for an answer.
    primeiro = achou ? consulta.Fields(0).AsString() : QString();
    return achou;
}

}  // namespace

TEditSelRegistro::TEditSelRegistro(QWidget* owner) : QWidget(owner), FLabelFont(font()) {
    resize(299, 23);
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    Edit->setGeometry(1, 0, FEditWidth, 22);
    Botao = new QToolButton(this);
    Botao->setObjectName(QStringLiteral("Botao"));
    // A click must not by itself take the focus from the edit, because losing it runs Valida on a
    // code that may be half typed.
    Botao->setFocusPolicy(Qt::NoFocus);
    Botao->setIcon(QIcon(QPixmap(QStringLiteral(":/controls/BUSCA"))));
    // The designed 23 wide, or what the glyph and the style's frame need; the label follows it.
    const int botao = std::max(23, Botao->sizeHint().width());
    // 45 is the edit's left of 1, its width of 42 and a gap of 2. The label gives up what the
    // button gains: a button of 23 puts it at 70 with width 217, one of 30 at 77 with width 210.
    Botao->setGeometry(45, 0, botao, 22);
    Label = new QLabel(this);
    Label->setObjectName(QStringLiteral("Label"));
    Label->setGeometry(47 + botao, 0, 240 - botao, 22);
    Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFocusProxy(Edit);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The height comes from the size hints of the edit and the button, so it can be set only once
    // both exist.
    resize(299, AlturaLinha());

    Edit->installEventFilter(this);
    // Mudou is virtual and resolved when the signal arrives, so the data-aware class gets its own
    // version through this same connection.
    connect(Edit, &QLineEdit::textChanged, this, [this] { Mudou(); });
    connect(Botao, &QToolButton::clicked, this, [this] { BotaoClick(); });
}

TEditSelRegistro::~TEditSelRegistro() = default;

void TEditSelRegistro::SetEditWidth(int valor) {
    // Taken before FEditWidth changes. Going from 42 to 60 moves the button and the label 18 to
    // the right and narrows the label by 18, so its right edge stays in place.
    const int cresce = valor - FEditWidth;
    Botao->move(Botao->x() + cresce, Botao->y());
    Label->setGeometry(Label->x() + cresce, Label->y(), Label->width() - cresce, Label->height());
    FEditWidth = valor;
    Edit->resize(valor, Edit->height());
}

void TEditSelRegistro::SetEditMaxLength(int valor) {
    FEditMaxLength = valor;
    // A negative length, the default, means no limit of its own; 32767 is what QLineEdit starts
    // with.
    Edit->setMaxLength(valor < 0 ? 32767 : valor);
}

void TEditSelRegistro::SetLabelVisible(bool valor) {
    FLabelVisible = valor;
    Label->setVisible(valor);
}

void TEditSelRegistro::SetLabelFont(const QFont& fonte) {
    FLabelFont = fonte;
    Label->setFont(fonte);
}

void TEditSelRegistro::SetEnabled(bool valor) {
    // Kept apart from QWidget's own enabled state: only the edit and the button are switched, and
    // the label keeps its normal look.
    FEnabled = valor;
    Edit->setEnabled(valor);
    Botao->setEnabled(valor);
}

void TEditSelRegistro::SetCampoChave(const QString& valor) {
    FCampoChave = RetiraAcentos(valor);
}

void TEditSelRegistro::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The parts keep the designed gap of one pixel below them, however tall the row.
    const int altura = std::max(1, height() - 1);
    Edit->resize(Edit->width(), altura);
    Botao->resize(Botao->width(), altura);
    Label->resize(std::max(0, width() - Label->x()), altura);
}

int TEditSelRegistro::AlturaLinha() const {
    // The added 1 is the pixel resizeEvent leaves free below the parts, so an edit that wants 25
    // gets a row of 26.
    return std::max({23, Edit->sizeHint().height() + 1, Botao->sizeHint().height() + 1});
}

QSize TEditSelRegistro::sizeHint() const {
    return {299, AlturaLinha()};
}

QSize TEditSelRegistro::minimumSizeHint() const {
    return {Label->x() + 60, AlturaLinha()};
}

QString TEditSelRegistro::Text() const {
    return Edit->text();
}

void TEditSelRegistro::SetText(const QString& valor) {
    // A changed text runs Mudou from inside this call, which loads the rows and may shorten the
    // code. The lookup below is still needed for FLabelCaption, which Mudou does not set. Valida
    // is not called, so an unknown code stays without a message.
    Edit->setText(valor);
    // The label takes its text once: each change lays it out again.
    QString descricao;
    if (Completo()) {
        Procura(Text(), descricao);
    }
    MostraDescricao(descricao);
    FLabelCaption = descricao;
}

void TEditSelRegistro::Open() {
    // Mudou reads this copy, so a change to SomenteMaiusculas takes effect at the next Open. No
    // rows are loaded here.
    FMaiusculas = SomenteMaiusculas;
    if (FMaiusculas) {
        Edit->setText(Edit->text().toUpper());
    }
}

void TEditSelRegistro::Close() {
    // Makes the next CarregaLista query again even though the command is the same.
    FCarregada = false;
    FLista.Close();
}

void TEditSelRegistro::CopiaPropriedades(const TEditSelRegistro& pOrigem) {
    // A source without a command changes nothing here. Otherwise the lookup settings are taken
    // over, with the column masks left empty, while the code and the event handlers remain this
    // control's own.
    if (pOrigem.CommandText.isEmpty()) {
        return;
    }
    Connection = pOrigem.Connection;
    FieldIndex = pOrigem.FieldIndex;
    FieldLabel = pOrigem.FieldLabel;
    Columns.Clear();
    for (int i = 0; i < pOrigem.Columns.Count(); ++i) {
        const TCamposColumn& c = pOrigem.Columns.Items(i);
        Columns.Add(c.Titulo, c.Tamanho, c.CampoChave, QString());
    }
    CommandText = pOrigem.CommandText;
    Open();
}

void TEditSelRegistro::EsqueceTelaManutencao() {
    gMenuLembrado = 0;
    gTelaManutencao = false;
}

QString TEditSelRegistro::FiltraInativos(const QString& comando) {
    TFiltroInativos filtro;
    filtro.BancoDados = BancoDados.isEmpty() ? BancoDadosPadrao : BancoDados;
    filtro.LimiteTabelas = 0;
    filtro.SegueUnion = false;
    TSQLConnection* conexao = Connection;
    // The connection is captured by value, and the filter does not outlive this method.
    filtro.Consulta = [conexao](const QString& sql, QString& primeiro) {
        return Consulta(conexao, sql, primeiro);
    };
    filtro.TelaManutencao = [conexao] {
        // One query per change of menu, and a negative answer is remembered too. The menu is noted
        // after the query, so if that throws, the old pair stays and the next call asks again.
        if (MenuAtual != gMenuLembrado) {
            QString tipo;
            gTelaManutencao = Consulta(conexao,
                                       QStringLiteral(" select TIPO_TELA  from GER_MENU   where MENU = ") +
                                           IntToStr(MenuAtual),
                                       tipo) &&
                              tipo == QStringLiteral("M");
            gMenuLembrado = MenuAtual;
        }
        return gTelaManutencao;
    };
    return filtro.Aplica(comando);
}

void TEditSelRegistro::CarregaLista() {
    // The comparison uses the command as the caller set it, before the inactive filter, so a
    // handler of OnBeforeFind can swap CommandText and get fresh rows.
    if (CommandText.isEmpty() || (FCarregada && CommandText == FUltimoComando)) {
        return;
    }
    FUltimoComando = CommandText;
    // Sets FCarregada on every way out, an exception included, so that a failing command is not
    // sent again at each keystroke. The flag therefore means that a load was tried; Procura checks
    // separately that the list is open.
    struct TMarca {
        bool& carregada;
        ~TMarca() { carregada = true; }
    } marca{FCarregada};
    TSQLDataSet consulta;
    consulta.SetSQLConnection(Connection);
    consulta.SetCommandText(FiltraInativos(CommandText));
    consulta.Open();
    FLista.Close();
    // The old structure has to go first, since another command may bring other columns. The new
    // one takes its names from DisplayName, and those are the names FieldIndex and FieldLabel are
    // looked up by.
    FLista.FieldDefs.Clear();
    FLista.ClearFields();
    for (int i = 0; i < consulta.FieldCount(); ++i) {
        const TField& campo = consulta.Fields(i);
        const bool texto = campo.DataType() == ftString || campo.DataType() == ftWideString ||
                           campo.DataType() == ftFixedChar;
        FLista.FieldDefs.Add(campo.DisplayName(), campo.DataType(), texto ? campo.Size : 0);
    }
    FLista.CreateDataSet();
    const TFieldType tipoChave = FLista.FieldByName(FieldIndex).DataType();
    // Decides two later things: whether RecusaCaractere lets letters through and whether
    // ExecutaBusca puts quotes round the key.
    FChaveTipoString = tipoChave == ftString || tipoChave == ftFixedChar || tipoChave == ftWideString;
    FLista.SetLogChanges(false);
    for (consulta.First(); !consulta.Eof(); consulta.Next()) {
        FLista.Append();
        for (int i = 0; i < consulta.FieldCount(); ++i) {
            FLista.Fields(i).SetValue(consulta.Fields(i).Value());
        }
        FLista.Post();
    }
    // The code may have been set before its rows arrived, so its description is filled in now.
    // Completo would not do here: on a first load FCarregada turns true only when marca goes out
    // of scope.
    if (Preenchido(Text()) && !FieldIndex.isEmpty() && !FieldLabel.isEmpty()) {
        QString descricao;
        if (Procura(Text(), descricao)) {
            MostraDescricao(descricao);
            FLabelCaption = descricao;
        }
    }
}

// Walks the list from the top and leaves its cursor on the match. The comparison is exact, so case
// and blanks count, and the first of several equal keys wins. True with an empty description is
// possible; only the result tells whether the code exists.
bool TEditSelRegistro::Procura(const QString& codigo, QString& descricao) {
    descricao.clear();
    if (!FLista.Active()) {
        return false;
    }
    const TField& chave = FLista.FieldByName(FieldIndex);
    for (FLista.First(); !FLista.Eof(); FLista.Next()) {
        if (chave.AsString() == codigo) {
            descricao = FLista.FieldByName(FieldLabel).AsString();
            return true;
        }
    }
    return false;
}

bool TEditSelRegistro::Completo() const {
    return Preenchido(Text()) && Preenchido(FieldIndex) && Preenchido(FieldLabel) &&
           Preenchido(CommandText) && FCarregada;
}

void TEditSelRegistro::MostraDescricao(const QString& texto) const {
    Label->setText(texto);
}

void TEditSelRegistro::AtualizaLabel() {
    Label->resize(Label->width(), 21);
    Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label->setVisible(FLabelVisible);
    // Setting a font resolves it against the parents' even when it is the label's already.
    if (!Label->testAttribute(Qt::WA_SetFont) || Label->font() != FLabelFont) {
        Label->setFont(FLabelFont);
    }
}

bool TEditSelRegistro::RecusaCaractere() {
    if (FChaveTipoString || CodigoNumerico(Text())) {
        return false;
    }
    // Characters go from the end until the rest is numeric: setText runs Mudou again, so "12ab"
    // becomes "12a" and then "12". The inner call has already shown the description, which is why
    // callers stop when this returns true. They also make sure the text is not blank.
    const QString resto = Text().left(Text().size() - 1);
    TextEdit = resto;
    Edit->setText(resto);
    return true;
}

void TEditSelRegistro::Mudou() {
    if (FMaiusculas && Edit->text() != Edit->text().toUpper()) {
        const int cursor = Edit->cursorPosition();
        // This runs Mudou again with the upper-case text and that call does the whole job, so this
        // one only restores the cursor, which setText moves to the end.
        Edit->setText(Edit->text().toUpper());
        Edit->setCursorPosition(cursor);
        return;
    }
    if (OnBeforeFind) {
        // Comes before the load so that the handler can still change the command or the
        // connection.
        OnBeforeFind(this);
    }
    CarregaLista();
    AtualizaLabel();
    if (!Completo()) {
        MostraDescricao(QString());
        return;
    }
    if (RecusaCaractere()) {
        return;
    }
    QString descricao;
    // An unknown code simply blanks the label while typing; the refusal waits for Valida.
    // FLabelCaption keeps the last confirmed description until then.
    Procura(Text(), descricao);
    MostraDescricao(descricao);
}

// The confirming step, reached on leaving the edit and after a choice in the dialog. OnAfterFind
// is called only for a code that is in the list; with LiberaInvalidos an unknown one stays in the
// edit and in TextEdit, but with no description and no event.
void TEditSelRegistro::Valida() {
    AtualizaLabel();
    if (!Completo()) {
        MostraDescricao(QString());
        FLabelCaption.clear();
        TextEdit.clear();
        return;
    }
    TextEdit = Text();
    QString descricao;
    if (Procura(Text(), descricao)) {
        MostraDescricao(descricao);
        FLabelCaption = descricao;
        if (OnAfterFind) {
            OnAfterFind(this);
        }
        return;
    }
    MostraDescricao(QString());
    FLabelCaption.clear();
    if (LiberaInvalidos) {
        return;
    }
    TMessageDialogSpec erro;
    erro.Text = MensagemInvalido;
    erro.Type = mtError;
    TDialogService::Instance().ShowMessage(erro);
    // Clearing runs Mudou, so in the data-aware class the bound field is emptied along with the
    // edit.
    Edit->clear();
    TextEdit.clear();
    if (Edit->isEnabled()) {
        Edit->setFocus();
    }
}

bool TEditSelRegistro::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit) {
        // Loading on entry has the rows ready for the first keystroke. Both events still go on to
        // the edit, whose own focus handling depends on them.
        if (event->type() == QEvent::FocusIn) {
            if (OnBeforeFind) {
                OnBeforeFind(this);
            }
            CarregaLista();
        } else if (event->type() == QEvent::FocusOut) {
            Valida();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TEditSelRegistro::BotaoClick() {
    if (OnBeforeFind) {
        OnBeforeFind(this);
    }
    CarregaLista();
    AtualizaLabel();
    if (FCarregada && ExecutaBusca()) {
        // Works on a copy: a text key comes back as 'A1' and the edit needs A1, while Selecionados
        // keeps its quotes.
        QString codigo = Selecionados;
        Edit->setText(codigo.remove(QLatin1Char('\'')));
        Valida();
    }
    Botao->setIcon(QIcon(QPixmap(QStringLiteral(":/controls/BUSCA"))));
}

bool TEditSelRegistro::ExecutaBusca() {
    TfrmFindRegistro dlg(this);
    FDialogo = &dlg;
    // FDialogo points at a local object. This guard is declared after dlg and so runs before dlg
    // is destroyed, whichever way the method ends.
    struct TLimpa {
        TfrmFindRegistro*& d;
        ~TLimpa() { d = nullptr; }
    } limpa{FDialogo};
    dlg.SelecaoMultipla = false;
    dlg.setWindowTitle(Caption);
    FLista.First();
    QString chaves;
    for (int i = 0; i < Columns.Count(); ++i) {
        if (Columns.Items(i).CampoChave) {
            chaves += Columns.Items(i).Titulo + QLatin1Char(';');
        }
    }
    // Only the first key column counts: "Codigo;Nome;" gives "Codigo". Without a key column the
    // name stays empty, and the first field serves as the key below.
    SetCampoChave(chaves.section(QLatin1Char(';'), 0, 0));
    dlg.MontaCampos(FLista, Columns);
    TClientDataSet& resultado = *dlg.cdsConsRegistro;
    resultado.SetLogChanges(false);
    resultado.DisableControls();
    for (FLista.First(); !FLista.Eof(); FLista.Next()) {
        resultado.Append();
        for (int i = 0; i < FLista.FieldCount(); ++i) {
            // Positions agree one to one because a single choice has no check field in front of
            // the data.
            resultado.Fields(i).SetValue(FLista.Fields(i).Value());
        }
        resultado.Post();
    }
    resultado.EnableControls();
    if (!FCampoChave.isEmpty()) {
        dlg.CriaIndice(FCampoChave);
    }
    resultado.First();
    if (!Text().isEmpty() && !FCampoChave.isEmpty()) {
        const TField& chave = resultado.FieldByName(FCampoChave);
        // Puts the dialog on the row of the current code, or back on the first row when the code
        // is not there. It comes after CriaIndice, so the search runs over the final order.
        for (resultado.First(); !resultado.Eof(); resultado.Next()) {
            if (chave.AsString() == Text()) {
                break;
            }
        }
        if (resultado.Eof()) {
            resultado.First();
        }
    }
    bool escolheu = false;
    if (dlg.Executa() == QDialog::Accepted && !resultado.IsEmpty()) {
        const QString chave = FCampoChave.isEmpty() ? resultado.Fields(0).AsString()
                                                    : resultado.FieldByName(FCampoChave).AsString();
        // The description is left to Valida, which BotaoClick calls once the code is in the edit.
        DescSelecionados.clear();
        Selecionados =
            ChavesSelecao::Monta({chave}, QStringLiteral(","), QStringLiteral(";"), FChaveTipoString);
        escolheu = true;
    }
    dlg.FinalizaSelecao();
    return escolheu;
}

QString TEditSelRegistro::ToJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["fCaption"] = Caption.toStdString();
    json["fFieldIndex"] = FieldIndex.toStdString();
    json["fFieldLabel"] = FieldLabel.toStdString();
    // The key is written with this spelling and always empty; correcting the name would change the
    // JSON a reader gets.
    json["fListaRegsitros"] = "";
    return QString::fromStdString(json.dump());
}

// --- the data-aware twin ----------------------------------------------------------------------

TDBEditSelRegistro::TDBEditSelRegistro(QWidget* owner) : TEditSelRegistro(owner) {
    FDataLink.OnDataChange = [this] { DataChange(); };
    FDataLink.OnUpdateData = [this] { UpdateData(); };
}

TDBEditSelRegistro::~TDBEditSelRegistro() {
    // The handlers go before the source does, so that detaching cannot call into an object already
    // being destroyed.
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
    FDataLink.SetDataSource(nullptr);
}

void TDBEditSelRegistro::Mudou() {
    if (OnBeforeFind) {
        OnBeforeFind(this);
    }
    CarregaLista();
    if (!FTextLocked) {
        // Edit may report a data change at once, and DataChange would then put the field's old
        // value over what was just typed. The flag makes it return early.
        FDatasetLocked = true;
        const bool editando = FDataLink.Edit();
        FDatasetLocked = false;
        if (!editando && FDataLink.Field()) {
            // A field that may not change shows its value again.
            FDataLink.Reset();
            return;
        }
        FDataLink.SetModified();
    }
    MostraDescricao(QString());
    if (Preenchido(Text()) && Preenchido(FieldIndex) && Preenchido(FieldLabel) && FCarregada) {
        // When a character was refused, the nested Mudou has already written the shortened code to
        // the field, so nothing is left to do here.
        if (RecusaCaractere()) {
            return;
        }
        QString descricao;
        Procura(Text(), descricao);
        MostraDescricao(descricao);
    }
    AtualizaLabel();
    // While the dataset is being edited, each change of the text goes straight to the field. A
    // text that came from the field is not written back.
    if (FDataLink.DataSource() && FDataLink.DataSource()->State() != dsBrowse && !FTextLocked) {
        UpdateData();
    }
}

void TDBEditSelRegistro::DataChange() {
    if (!Text().isEmpty()) {
        CarregaLista();
    }
    if (FDatasetLocked) {
        return;
    }
    // The text set below runs Mudou, and this flag tells it that the change came from the field,
    // so the dataset is not put into edit mode just by moving to another record.
    FTextLocked = true;
    TField* campo = FDataLink.Field();
    if (campo && campo->CanModify() && campo->Text() != Text()) {
        Edit->setText(campo->Text());
        TextEdit = Text();
    } else if (!campo) {
        Edit->clear();
    }
    Edit->setModified(false);
    FTextLocked = false;
}

void TDBEditSelRegistro::UpdateData() {
    TField* campo = FDataLink.Field();
    if (!campo) {
        return;
    }
    if (!FDataLink.Editing()) {
        FDatasetLocked = true;
        FDataLink.DataSet()->Edit();
        FDatasetLocked = false;
    }
    if (Text().isEmpty()) {
        // An empty edit stores null rather than an empty text.
        campo->Clear();
    } else {
        campo->SetText(Text());
    }
    Edit->setModified(true);
}
