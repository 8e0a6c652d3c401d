/*
 * Runs a data grid whose look is kept per user: a table view over a dataset model, a second view
 * for the frozen columns and, once a chart is added, tabs to switch between them. The look is
 * saved as one text, column layout first and colours after, which Configuracao writes and
 * AplicaConfiguracao reads back. When RestauraConfig is set, painting sets off the standard
 * layout's restore through eventFilter; the designed layout is noted just before, so
 * LimpaConfiguracao can bring it back. NomeDono, the view's name, Usuario and Contador together
 * pick the row in GER_GRID_USUARIO.
 */
#include "controls/grids/cxDBGridQOR.h"

#include <QApplication>
#include <QChart>
#include <QEvent>
#include <QHeaderView>
#include <QLegend>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/grids/ColunasFixas.h"
#include "controls/grids/DataSetModel.h"
#include "controls/grids/cxGridDBChartView.h"
#include "core/context/uTextosBiblioteca.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

const QColor TcxDBGridQOR::CorZebrado{0xD7, 0xE4, 0xF2};

namespace {

const QString kPadrao = QStringLiteral("clDefault");
const QString kFimLinha = QStringLiteral("\r\n");

// A named colour or "$" with eight hex digits (the platform's 0x00BBGGRR order).
QColor LeCor(const QString& texto) {
    static const std::pair<const char*, QRgb> nomes[] = {
        {"clWhite", 0xFFFFFF}, {"clBlack", 0x000000},  {"clRed", 0xFF0000},    {"clBlue", 0x0000FF},
        {"clGreen", 0x008000}, {"clYellow", 0xFFFF00}, {"clSilver", 0xC0C0C0}, {"clGray", 0x808080}};
    for (const auto& [nome, rgb] : nomes) {
        if (texto == QLatin1String(nome)) {
            return QColor::fromRgb(rgb);
        }
    }
    if (texto.startsWith(QLatin1Char('$')) && texto.size() == 9) {
        bool ok = false;
        // The lowest byte is red: "$00FF0000" gives red 0, green 0, blue 255.
        const uint valor = texto.mid(1).toUInt(&ok, 16);
        if (ok) {
            return QColor(valor & 0xFF, (valor >> 8) & 0xFF, (valor >> 16) & 0xFF);
        }
    }
    // An invalid colour, which is what "clDefault" gives, tells the caller to use its own default.
    return {};
}

// The table view says so when it has no rows, in the program's wording once the context exists.
class TVisaoTabela : public QTableView {
public:
    using QTableView::QTableView;

protected:
    void paintEvent(QPaintEvent* event) override {
        QTableView::paintEvent(event);
        if (model() && model()->rowCount() == 0) {
            QPainter pintor(viewport());
            pintor.setPen(palette().color(QPalette::PlaceholderText));
            pintor.drawText(viewport()->rect().adjusted(4, 4, -4, -4), Qt::AlignHCenter | Qt::AlignTop,
                            TextosBiblioteca::Texto(TextosBiblioteca::kGrade, "<No data to display>"));
        }
    }
};

}  // namespace

TcxDBGridQOR::TcxDBGridQOR(QWidget* owner) : QWidget(owner) {
    View = new TVisaoTabela(this);
    View->setObjectName(QStringLiteral("cxGridDBTableView1"));
    View->setSelectionBehavior(QAbstractItemView::SelectRows);
    View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    View->horizontalHeader()->setSectionsMovable(true);
    View->verticalHeader()->setDefaultSectionSize(18);
    FModelo = new TDataSetModel(this);
    View->setModel(FModelo);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(View);
    View->viewport()->installEventFilter(this);
    // Must exist before SetarVariaveisPadrao, which ends in AplicaEstilos and styles both views.
    FFixas = new TColunasFixas(*View);
    SetarVariaveisPadrao();
    SetZebrar(false);
}

// The model is a child, deleted after this body has run, so it is detached from the source while
// both the grid and it are whole.
TcxDBGridQOR::~TcxDBGridQOR() {
    FModelo->SetDataSource(nullptr);
}

QTableView* TcxDBGridQOR::ColunasFixas() const {
    return FFixas;
}

TDataSource* TcxDBGridQOR::DataSource() const {
    return FModelo->DataSource();
}

void TcxDBGridQOR::SetDataSource(TDataSource* fonte) {
    FModelo->SetDataSource(fonte);
}

void TcxDBGridQOR::SetZebrar(bool valor) {
    FZebrar = valor;
    FModelo->Zebrar = valor;
    FModelo->CorZebra = CorZebrado;
    View->viewport()->update();
}

// The tabs appear with the first chart: the view leaves the layout and becomes the first tab, so a
// grid without charts shows no tab bar. FGraficos is walked later without a null check, so a chart
// must not be deleted while it is listed.
void TcxDBGridQOR::AdicionaGrafico(TcxGridDBChartView* grafico) {
    if (!FAbas) {
        FAbas = new QTabWidget(this);
        layout()->removeWidget(View);
        FAbas->addTab(View, View->objectName());
        layout()->addWidget(FAbas);
    }
    FAbas->addTab(grafico, grafico->objectName());
    FGraficos << grafico;
    grafico->AplicaLegenda(LegendaGrafico);
}

QWidget* TcxDBGridQOR::NivelAtivo() const {
    return FAbas ? FAbas->currentWidget() : View;
}

// A hidden tab is shown before it is made current. A widget that is in no tab, or a grid without
// tabs, changes nothing.
void TcxDBGridQOR::AtivaNivel(QWidget* nivel) {
    const int aba = FAbas ? FAbas->indexOf(nivel) : -1;
    if (aba >= 0) {
        FAbas->setTabVisible(aba, true);
        FAbas->setCurrentIndex(aba);
    }
}

void TcxDBGridQOR::SetarPadraoGraficoQOR(TcxGridDBChartView& grafico) {
    grafico.chart()->legend()->hide();
    if (FAbas) {
        FAbas->setTabPosition(QTabWidget::North);
    }
}

// Passes false because the values have just been reset; the call then pushes them to the views and
// charts.
void TcxDBGridQOR::SetarVariaveisPadrao() {
    CorTitulo = CorGrupo = CorLinha = CorTotalTitulo = kPadrao;
    LegendaGrafico = 0;
    AjustaPropriedadesDefault(false);
}

void TcxDBGridQOR::AjustaPropriedadesDefault(bool bLcReiniciaCores) {
    if (bLcReiniciaCores) {
        CorTitulo = CorGrupo = CorLinha = CorTotalTitulo = kPadrao;
        LegendaGrafico = 0;
    }
    AplicaEstilos();
    for (TcxGridDBChartView* grafico : FGraficos) {
        grafico->AplicaLegenda(LegendaGrafico);
    }
}

void TcxDBGridQOR::AplicaEstilos() {
    const QColor titulo = LeCor(CorTitulo);
    const QColor linha = LeCor(CorLinha);
    // An empty style sheet takes away the one set earlier, so going back to clDefault undoes a
    // title colour.
    const QString estiloTitulo =
        titulo.isValid() ? QStringLiteral("QHeaderView::section { background-color: %1; }").arg(titulo.name())
                         : QString();
    QPalette cores = View->palette();
    cores.setColor(QPalette::Base, linha.isValid() ? linha : QApplication::palette().color(QPalette::Base));
    // The frozen columns look like the rest.
    for (QTableView* vista : {View, static_cast<QTableView*>(FFixas)}) {
        vista->horizontalHeader()->setStyleSheet(estiloTitulo);
        vista->setPalette(cores);
    }
}

QString TcxDBGridQOR::Mensagem(const char* pt, const char* es) const {
    return QString::fromUtf8(Idioma == 2 ? es : pt);
}

// The loop has no break, so the outermost named window wins: a named dialog inside a named main
// window gives the main window's name. A name once found or set is kept, so the storage key stays
// the same if the grid moves to another window. When no window has a name the result is empty and
// the next call looks again.
QString TcxDBGridQOR::NomeDono() {
    if (NomeFormPai.isEmpty()) {
        for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (w->isWindow() && !w->objectName().isEmpty()) {
                NomeFormPai = w->objectName();
            }
        }
    }
    return NomeFormPai;
}

QString TcxDBGridQOR::StringConfigAuxiliar() const {
    QString texto = QStringLiteral("<CONFIGURACAO>") + kFimLinha;
    auto tag = [&](const QString& nome, const QString& valor) {
        texto += QLatin1Char('<') + nome + QLatin1Char('>') + valor + QStringLiteral("</") + nome +
                 QLatin1Char('>') + kFimLinha;
    };
    tag(QStringLiteral("COR-BKG-TITULO"), CorTitulo);
    tag(QStringLiteral("COR-BKG-GRUPO"), CorGrupo);
    tag(QStringLiteral("COR-BKG-LINHA"), CorLinha);
    tag(QStringLiteral("COR-BKG-TOTTITULO"), CorTotalTitulo);
    tag(QStringLiteral("LEG-BKG-VALOR"), QString::number(LegendaGrafico));
    texto += QStringLiteral("</CONFIGURACAO>") + kFimLinha;
    return texto;
}

// Takes the text between the first opening and the first closing tag: in "<T>3</T>" they stand at
// 0 and 4, so mid(3, 1) gives "3". A missing tag gives an empty text, just as an empty value does,
// so callers cannot tell the two apart.
QString TcxDBGridQOR::ObtemTagConfiguracao(const QString& texto, const QString& sLcTagIni) {
    const QString abre = QLatin1Char('<') + sLcTagIni + QLatin1Char('>');
    const QString fecha = QStringLiteral("</") + sLcTagIni + QLatin1Char('>');
    const qsizetype inicio = texto.indexOf(abre);
    const qsizetype fim = texto.indexOf(fecha);
    if (inicio < 0 || fim < inicio) {
        return {};
    }
    return texto.mid(inicio + abre.size(), fim - inicio - abre.size());
}

// A shown column NOME, 120 wide and first on screen, becomes COLUNA=NOME;1;120;0. Lines run in the
// model's order, with the screen position as the last part.
QString TcxDBGridQOR::LayoutAtual() const {
    QString texto = QStringLiteral("<LAYOUT-GRADE>") + kFimLinha;
    const QHeaderView* cab = View->horizontalHeader();
    for (int i = 0; i < FModelo->columnCount(); ++i) {
        texto += QStringLiteral("COLUNA=%1;%2;%3;%4")
                     .arg(FModelo->CampoDaColuna(i))
                     .arg(View->isColumnHidden(i) ? 0 : 1)
                     .arg(View->columnWidth(i))
                     .arg(cab->visualIndex(i)) +
                 kFimLinha;
    }
    const TDataSet* ds = FModelo->DataSet();
    texto += QStringLiteral("ORDEM=") + (ds ? ds->IndexFieldNames() : QString()) + kFimLinha;
    texto += QStringLiteral("FILTRO=") + kFimLinha;
    texto += QStringLiteral("</LAYOUT-GRADE>") + kFimLinha;
    return texto;
}

// Restores visibility and widths line by line, but holds the positions back until all lines are
// read. A malformed line raises EConvertError, which RestauraPadraoGrid and LimpaConfiguracao wrap
// in their own message.
void TcxDBGridQOR::AplicaLayout(const QString& layout) {
    // Every column is hidden first: those the layout names come back.
    for (int i = 0; i < FModelo->columnCount(); ++i) {
        View->setColumnHidden(i, true);
    }
    QHeaderView* cab = View->horizontalHeader();
    std::vector<std::pair<int, int>> posicoes;
    for (const QString& linha : layout.split(kFimLinha)) {
        if (linha.startsWith(QStringLiteral("COLUNA="))) {
            const QStringList partes = linha.mid(7).split(QLatin1Char(';'));
            if (partes.size() != 4) {
                throw EConvertError(QStringLiteral("'%1' is not a column layout").arg(linha));
            }
            int achada = -1;
            for (int i = 0; achada < 0 && i < FModelo->columnCount(); ++i) {
                if (FModelo->CampoDaColuna(i) == partes.at(0)) {
                    achada = i;
                }
            }
            // The dataset may no longer have this field; its line is dropped.
            if (achada < 0) {
                continue;
            }
            View->setColumnHidden(achada, partes.at(1) != QLatin1String("1"));
            View->setColumnWidth(achada, StrToInt(partes.at(2)));
            posicoes.emplace_back(StrToInt(partes.at(3)), achada);
        } else if (linha.startsWith(QStringLiteral("ORDEM="))) {
            const QString ordem = linha.mid(6);
            if (TDataSet* ds = FModelo->DataSet(); ds && !ordem.isEmpty()) {
                ds->SetIndexFieldNames(ordem);
            }
        }
    }
    // Placed from left to right, a move shifts just the columns from its target onward, not those
    // already placed. For the saved order C, A, B over A, B, C, moving C to 0 gives C, A, B and
    // the other moves change nothing.
    std::sort(posicoes.begin(), posicoes.end());
    for (const auto& [visual, logica] : posicoes) {
        // A layout saved with more columns than there are now is capped: position 9 in a
        // six-column grid becomes 5.
        cab->moveSection(cab->visualIndex(logica), std::min(visual, cab->count() - 1));
    }
}

QByteArray TcxDBGridQOR::Configuracao() const {
    return (LayoutAtual() + StringConfigAuxiliar()).toUtf8();
}

// Starts from the defaults, so colours missing from the text do not linger from the configuration
// applied before.
void TcxDBGridQOR::AplicaConfiguracao(const QByteArray& configuracao) {
    const QString texto = QString::fromUtf8(configuracao);
    SetarVariaveisPadrao();
    const qsizetype cores = texto.indexOf(QStringLiteral("<CONFIGURACAO>"));
    if (cores >= 0) {
        const QString bloco = texto.mid(cores);
        auto cor = [&](const char* tag) {
            const QString valor = ObtemTagConfiguracao(bloco, QString::fromLatin1(tag));
            return valor.isEmpty() ? kPadrao : valor;
        };
        CorTitulo = cor("COR-BKG-TITULO");
        CorGrupo = cor("COR-BKG-GRUPO");
        CorLinha = cor("COR-BKG-LINHA");
        CorTotalTitulo = cor("COR-BKG-TOTTITULO");
        LegendaGrafico = StrToIntDef(ObtemTagConfiguracao(bloco, QStringLiteral("LEG-BKG-VALOR")), 0);
        AplicaEstilos();
    }
    // Text without a colour block is taken as layout throughout.
    AplicaLayout(cores >= 0 ? texto.left(cores) : texto);
}

// False means just that there is no open connection: a user without a stored row gets true and
// keeps the present look, and AfterRestore runs then too. Contador picks among the stored
// configurations of one grid, 0 being the standard one.
bool TcxDBGridQOR::RestauraPadraoGrid() {
    if (!SQLConnection || !SQLConnection->Connected()) {
        return false;
    }
    Tecnologia.clear();
    try {
        TSQLDataSet consulta;
        consulta.SetSQLConnection(SQLConnection);
        consulta.SetCommandText(
            QStringLiteral("select CONFIGURACAO from GER_GRID_USUARIO where USUARIO   = ") +
            IntToStr(Usuario) + QStringLiteral(" and NOME_UNIT = ") + QuotedStr(NomeDono().toUpper()) +
            QStringLiteral(" and NOME_GRID = ") + QuotedStr(View->objectName().toUpper()) +
            QStringLiteral(" and CONTADOR  = ") + IntToStr(Contador));
        consulta.Open();
        if (!consulta.IsEmpty()) {
            AplicaConfiguracao(consulta.Fields(0).AsBytes());
        }
    } catch (const std::exception& erro) {
        throw Exception(Mensagem("Erro ao restaurar as configurações da grade!",
                                 "¡Error al restaurar las configuraciones de la grada!") +
                        QLatin1Char('\n') + QString::fromUtf8(erro.what()));
    }
    // Outside the try, so an error raised by the handler is not reported as a failed restore.
    if (AfterRestore) {
        AfterRestore(this);
    }
    return true;
}

// With bLcSomenteUpdate just the stored text changes, and no row is created if none exists.
// Otherwise the row is deleted and inserted afresh, which also serves the first save.
bool TcxDBGridQOR::GravaPadraoGrid(bool bLcSomenteUpdate) {
    if (!SQLConnection) {
        return false;
    }
    Tecnologia.clear();
    try {
        const QString descricao = Contador == 0 ? Mensagem("CONFIGURAÇÃO PADRÃO", "CONFIGURACIÓN PATRÓN")
                                                : View->objectName().toUpper();
        const QByteArray conteudo = Configuracao();
        // The same four-part key as in RestauraPadraoGrid; the names are put in upper case in
        // both.
        const QString condicao = QStringLiteral(" where USUARIO   = ") + IntToStr(Usuario) +
                                 QStringLiteral(" and NOME_UNIT = ") + QuotedStr(NomeDono().toUpper()) +
                                 QStringLiteral(" and NOME_GRID = ") +
                                 QuotedStr(View->objectName().toUpper()) +
                                 QStringLiteral(" and CONTADOR  = ") + IntToStr(Contador);
        TParams params;
        if (bLcSomenteUpdate) {
            params.CreateParam(ftBlob, QStringLiteral("CONFIGURACAO")).SetAsBlob(conteudo);
            SQLConnection->Execute(
                QStringLiteral("update GER_GRID_USUARIO set CONFIGURACAO = :CONFIGURACAO ") + condicao,
                &params);
        } else {
            SQLConnection->Execute(QStringLiteral("delete from GER_GRID_USUARIO") + condicao);
            params.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(Usuario);
            params.CreateParam(ftString, QStringLiteral("NOMEUNIT")).SetAsString(NomeDono().toUpper());
            params.CreateParam(ftString, QStringLiteral("NOMEGRID"))
                .SetAsString(View->objectName().toUpper());
            params.CreateParam(ftBlob, QStringLiteral("CONFIGURACAO")).SetAsBlob(conteudo);
            params.CreateParam(ftInteger, QStringLiteral("CONTADOR")).SetAsInteger(Contador);
            params.CreateParam(ftString, QStringLiteral("DESCONF")).SetAsString(descricao);
            SQLConnection->Execute(
                QStringLiteral(
                    "insert into GER_GRID_USUARIO (USUARIO, NOME_UNIT, NOME_GRID, CONFIGURACAO, CONTADOR, "
                    "DES_CONFIGURACAO) values (:USUARIO, :NOMEUNIT, :NOMEGRID, :CONFIGURACAO, :CONTADOR, "
                    ":DESCONF)"),
                &params);
        }
    } catch (const std::exception& erro) {
        throw Exception(Mensagem("Erro ao gravar as configurações da grade!",
                                 "¡Error al grabar las configuraciones de la grada!") +
                        QLatin1Char('\n') + QString::fromUtf8(erro.what()));
    }
    return true;
}

void TcxDBGridQOR::RestauraConfiguracaoPadrao() {
    const QString nome = View->objectName();
    // The angle brackets keep one name from matching inside another: "<Grid1>" is not found in
    // "<Grid10>".
    const QString marca = QLatin1Char('<') + nome + QLatin1Char('>');
    if (FViewsTratadas.contains(marca)) {
        return;
    }
    // Handled before the restore: a layout that fails is reported once, not after every paint.
    FViewsTratadas += marca;
    // The layout as designed is noted before the restore changes it; LimpaConfiguracao cuts it out
    // again by these two markers.
    FLayoutsProjetados += QStringLiteral("<INICIO-") + nome + QLatin1Char('>') + LayoutAtual() +
                          QStringLiteral("<FIM-") + nome + QLatin1Char('>');
    const int contador = Contador;
    // RestauraPadraoGrid reads Contador, so 0 is lent to it for the call and the earlier value is
    // put back on both paths.
    Contador = 0;
    try {
        RestauraPadraoGrid();
        Contador = contador;
    } catch (const std::exception& erro) {
        Contador = contador;
        TMessageDialogSpec aviso;
        aviso.Type = mtError;
        aviso.Text = Mensagem("Erro ao restaurar a configuração padrão da grade!",
                              "¡Error al restaurar la configuración patrón de la grada!") +
                     QLatin1Char('\n') + QString::fromUtf8(erro.what());
        // Shown rather than raised: eventFilter runs this from a timer, where no caller is waiting
        // to catch an error.
        TDialogService::Instance().ShowMessage(aviso);
    }
}

// Returns the view to its designed look without touching the stored rows. A view that was never
// handled has no noted layout, so it is left alone.
void TcxDBGridQOR::LimpaConfiguracao() {
    const QString nome = View->objectName();
    if (!FViewsTratadas.contains(QLatin1Char('<') + nome + QLatin1Char('>'))) {
        return;
    }
    try {
        const QString inicio = QStringLiteral("<INICIO-") + nome + QLatin1Char('>');
        const qsizetype de = FLayoutsProjetados.indexOf(inicio) + inicio.size();
        const qsizetype ate = FLayoutsProjetados.indexOf(QStringLiteral("<FIM-") + nome + QLatin1Char('>'));
        AplicaLayout(FLayoutsProjetados.mid(de, ate - de));
        CorTitulo = CorGrupo = CorLinha = CorTotalTitulo = kPadrao;
        LegendaGrafico = 0;
        AplicaEstilos();
    } catch (const std::exception& erro) {
        throw Exception(Mensagem("Erro ao limpar as configurações da grade!",
                                 "¡Error al limpiar las configuraciones de la grada!") +
                        QLatin1Char('\n') + QString::fromUtf8(erro.what()));
    }
}

bool TcxDBGridQOR::eventFilter(QObject* watched, QEvent* event) {
    // FixedCols is one more than the number of frozen columns: 3 freezes two. The comparison keeps
    // Fixa from being called again once the count is right.
    if (watched == View->viewport() && event->type() == QEvent::Paint && FFixas->Fixas() != FixedCols - 1) {
        FFixas->Fixa(FixedCols - 1);
    }
    if (watched == View->viewport() && event->type() == QEvent::Paint && RestauraConfig) {
        // The standard layout comes once the view has painted, outside its paint.
        QTimer::singleShot(0, this, [this] {
            // The option may have been turned off since the paint. Several paints can queue
            // several calls; the mark in FViewsTratadas makes the later ones return at once.
            if (RestauraConfig) {
                RestauraConfiguracaoPadrao();
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}
