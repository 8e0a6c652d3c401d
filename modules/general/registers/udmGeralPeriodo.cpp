// The period archive of the windows that export a date range, and the window settings kept with it:
// movements saved as one write, the file of a closing, the settings and grid data of a save with the
// log of what a user changed, and their restore from the archive or from a file.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

#include "controls/grids/DataSetModel.h"
#include "controls/edits/RadioGroup.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/net/QORUtilsRest.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/reports/uArquivoAnsi.h"
#include "modules/general/registers/uConfiguracaoTela.h"
#include "modules/general/registers/uJanelaAguarde.h"
#include "modules/general/registers/uRegistroAuditado.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

using namespace ConfiguracaoTela;

// Dereferences the shared connection, which must exist before any method here runs. The helpers
// below go through it, while the delete in GravaConfig uses dmConexao's own method and error text.
TSQLConnection& Conexao() {
    return *dmConexao->SQLConnection;
}

// The period's key: company, branch, menu and both dates, bound.
TParams ChavePeriodo(int empresa, int revenda, int menu, TDateTime inicio, TDateTime fim) {
    // The parameter names must match the markers in kOndePeriodo and OndePeriodoGP. The dates are
    // compared for equality, not as a range: a period saved from 1 to 31 March is not found when
    // asking for 1 to 30 March.
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    chave.CreateParam(ftInteger, QStringLiteral("MENU")).SetAsInteger(menu);
    chave.CreateParam(ftDateTime, QStringLiteral("DATA_INICIO")).SetAsDateTime(inicio);
    chave.CreateParam(ftDateTime, QStringLiteral("DATA_FIM")).SetAsDateTime(fim);
    return chave;
}

// Says nothing about the status, so each query adds the one it needs. The blanks at both ends let
// it be joined to other text directly.
const QString kOndePeriodo = QStringLiteral(
    " EMPRESA = :EMPRESA and REVENDA = :REVENDA and MENU = :MENU and DATA_INICIO = :DATA_INICIO and DATA_FIM = "
    ":DATA_FIM ");

// The same key on the period table named GP.
QString OndePeriodoGP() {
    // Needed where the movement table is joined in, since the bare names could then be ambiguous,
    // as ID and STATUS are in both tables.
    return QStringLiteral(" GP.EMPRESA = :EMPRESA and GP.REVENDA = :REVENDA and GP.MENU = :MENU and GP.DATA_INICIO = "
                          ":DATA_INICIO and GP.DATA_FIM = :DATA_FIM ");
}

// Null means either no row or a null first column. When the order matters, the caller's "order by"
// decides which row is first.
QVariant Primeiro(const QString& sql, const TParams* params = nullptr) {
    auto cursor = Conexao().OpenCursor(sql, params);
    return cursor->Next() ? cursor->Value(0) : QVariant();
}

// A row with a new ID: the largest ID + 1 taken by the insert itself, so that two sessions writing
// at once never take the same one (the write holds the table until the save ends).
qint64 Insere(const QString& tabela, TParams valores) {
    // Both lists are filled in the same order, which is what pairs each column with its marker.
    // The caller must not pass an ID, since the insert supplies it.
    QStringList colunas;
    QStringList marcas;
    for (int i = 0; i < valores.Count(); ++i) {
        colunas << valores[i].Name;
        marcas << QLatin1Char(':') + valores[i].Name;
    }
    // With STATUS and USUARIO this selects "coalesce(max(ID), 0) + 1, :STATUS, :USUARIO". The
    // aggregate returns one row even from an empty table, so the first row is still inserted and
    // gets ID 1.
    Conexao().Execute(QStringLiteral("insert into ") + tabela + QStringLiteral(" (ID, ") + colunas.join(QStringLiteral(", ")) +
                          QStringLiteral(") select coalesce(max(ID), 0) + 1, ") + marcas.join(QStringLiteral(", ")) +
                          QStringLiteral(" from ") + tabela,
                      &valores);
    // Reads the new ID back as the largest one, which is right only while no other session can
    // insert. Call Insere inside a write block, as SalvaPeriodo does.
    return Primeiro(QStringLiteral("select max(ID) from ") + tabela).toLongLong();
}

// Turns a list of name and value pairs into bound parameters, so that a statement's values can be
// written in place.
TParams Valores(std::initializer_list<std::pair<const char*, QVariant>> pares) {
    TParams valores;
    for (const auto& [nome, valor] : pares) {
        TParam& p = valores.CreateParam(ftUnknown, QString::fromLatin1(nome));
        // Bytes and dates go through their own setters, the date being converted to TDateTime
        // first; other values are passed as they come.
        if (valor.typeId() == QMetaType::QByteArray) {
            p.SetAsBlob(valor.toByteArray());
        } else if (valor.typeId() == QMetaType::QDateTime) {
            p.SetAsDateTime(QDateTimeToDateTime(valor.toDateTime()));
        } else {
            p.Value = valor;
        }
    }
    return valores;
}

// The texts a log row shows for a control's old and new values.
QString TextoLog(QObject& controle, const QString& valor) {
    bool numero = false;
    // Radio groups and combo boxes are saved by index, so the stored text must be turned into a
    // number to find the caption.
    const int indice = valor.toInt(&numero);
    if (auto* radio = qobject_cast<TRadioGroup*>(&controle)) {
        QAbstractButton* item = numero ? radio->Item(indice) : nullptr;
        return item ? item->text() : QString();
    }
    if (auto* combo = qobject_cast<QComboBox*>(&controle)) {
        // The stored index may come from a time when the list was longer; one outside the present
        // items gives an empty text.
        return numero && indice >= 0 && indice < combo->count() ? combo->itemText(indice) : QString();
    }
    if (qobject_cast<QCheckBox*>(&controle) || qobject_cast<QListWidget*>(&controle)) {
        // Only the exact text "True" counts as checked; an empty value is logged as "Desmarcado".
        return valor == QLatin1String("True") ? QStringLiteral("Marcado") : QStringLiteral("Desmarcado");
    }
    return valor;
}

// The log rows of the controls whose value changed since the old settings text.
void GravaLog(QObject& form, const QString& antigo, const QString& novo, qint64 movimento) {
    for (QObject* o : Componentes(form)) {
        // Grid data is left out of the log; only the controls are compared.
        if (EhDados(*o)) {
            continue;
        }
        const QString ajuda = o->property("HelpKeyword").toString();
        // The log names a control by its help keyword when it has one, and otherwise by its object
        // name.
        const QString campo = ajuda.trimmed().isEmpty() ? o->objectName() : ajuda;
        const QStringList entradas = Entradas(*o);
        for (int i = 0; i < entradas.size(); ++i) {
            // A control the old text does not know has no earlier value to compare. This also
            // means the first save of a period, with an empty old text, logs nothing.
            if (!antigo.contains(entradas[i] + QStringLiteral("||"))) {
                continue;
            }
            const QString anterior = LeValor(entradas[i], antigo);
            const QString atual = LeValor(entradas[i], novo);
            if (anterior == atual) {
                continue;
            }
            auto* lista = qobject_cast<QListWidget*>(o);
            // Several entries mean the items of a list box, entry i standing for row i. Entradas
            // must therefore keep the row order and return more than one entry only for a
            // QListWidget, because lista is used without a check here.
            const QString nome = entradas.size() > 1 || (lista && entradas[i] != o->objectName())
                                     ? campo + QStringLiteral(" Item: ") + lista->item(i)->text()
                                     : campo;
            Insere(QStringLiteral("GER_PERIODO_MOV_LOG"),
                   Valores({{"ID_PERIODO_MOVIMENTACAO", movimento},
                            {"TIPO", QStringLiteral("A")},
                            {"CAMPO", nome},
                            {"VALOR_ANTERIOR", TextoLog(*o, anterior)},
                            {"VALOR_ATUAL", TextoLog(*o, atual)}}));
        }
    }
}

// The dataset each grid of the window shows, in component order.
QList<TDataSet*> DadosDasGrades(QObject& form) {
    QList<TDataSet*> dados;
    // Searches at every depth of the window. A grid with another kind of model or without a
    // dataset is skipped, and a dataset shown in two grids is listed twice.
    for (QTableView* grade : form.findChildren<QTableView*>()) {
        auto* modelo = qobject_cast<TDataSetModel*>(grade->model());
        if (modelo && modelo->DataSet()) {
            dados << modelo->DataSet();
        }
    }
    return dados;
}

// The settings rows of the latest save of the period ("G"), not cancelled: CAMPO (empty for the
// controls' text) and CONFIGURACAO.
QList<std::pair<QString, QString>> ConfiguracoesArquivadas(int empresa, int revenda, int menu, TDateTime inicio,
                                                          TDateTime fim) {
    const TParams chave = ChavePeriodo(empresa, revenda, menu, inicio, fim);
    // The newest movement comes first, and only that one is read. If its settings rows have been
    // deleted, the result is empty; older movements are not tried.
    const QVariant movimento = Primeiro(
        QStringLiteral("select GPM.ID from GER_PERIODO GP, GER_PERIODO_MOVIMENTACAO GPM where GP.ID = GPM.ID_PERIODO and "
                       "GP.STATUS <> 'C' and GPM.STATUS = 'G' and") +
            OndePeriodoGP() +
            QStringLiteral(" order by GPM.ID desc"),
        &chave);
    QList<std::pair<QString, QString>> linhas;
    if (movimento.isNull()) {
        return linhas;
    }
    auto cursor = Conexao().OpenCursor(
        QStringLiteral("select CAMPO, CONFIGURACAO, TIPO from GER_PERIODO_MOV_CONFTELA where ID_PERIODO_MOVIMENTACAO = ") +
        QString::number(movimento.toLongLong()) + QStringLiteral(" order by ID"));
    while (cursor->Next()) {
        // Type "T" is the controls' text and gets the empty name, so ValorDe with an empty name
        // finds it. Other rows keep the dataset name stored in CAMPO.
        linhas.append({cursor->Value(2).toString() == QLatin1String("T") ? QString() : cursor->Value(0).toString(),
                       cursor->Value(1).toString()});
    }
    return linhas;
}

QString ValorDe(const QList<std::pair<QString, QString>>& linhas, const QString& campo) {
    // The first row with the name wins. A missing row and an empty text both come back empty.
    for (const auto& [nome, texto] : linhas) {
        if (nome == campo) {
            return texto;
        }
    }
    return QString();
}

// Every component takes its value: data from its own row, controls from the settings text.
void AplicaTudo(QObject& form, const QString& controles, const std::function<QString(const QString&)>& dados) {
    for (QObject* o : Componentes(form)) {
        // Components without a saved value are configured as well, with whatever the lookup
        // returns for them. CarregaConfTelaPeriodo differs: it skips those.
        ConfiguraComponente(*o, EhDados(*o) ? dados(o->objectName()) : LeValor(o->objectName(), controles),
                            controles);
    }
}

}  // namespace

// ---- the period archive ----

void TdmGeral::SalvaPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio, TDateTime pdDataFim,
                            const QString& psStatus, QObject* PForm, const QString& pArquivo, bool pExibeTela) {
    // The waiting window lives as long as this object, so it covers the whole save on every way
    // out.
    TJanelaAguarde aguarde(pExibeTela, TAguarde::SalvandoPeriodo);
    // Any other status ends here, before the write block is opened, and nothing is written.
    if (!QStringList{"F", "A", "C", "G"}.contains(psStatus)) {
        return;
    }
    // Both normal exits below call Termina(true); an exception leaves without that call, so a new
    // early return must decide how the block ends.
    TBlocoGravacao bloco(*dmGeralServer_->sdsAux);
    const TParams chave = ChavePeriodo(piEmpresa, piRevenda, piMenu, pdDataInicio, pdDataFim);
    // A settings save "G" is a status of the movement only; the period itself is stored as "A".
    // Saving "G" on a period with status "F" therefore sets it to "A", and BaixaArquivoPeriodo by
    // period no longer finds its file until the next "F".
    const QString statusPeriodo = psStatus == QLatin1String("G") ? QStringLiteral("A") : psStatus;
    // Cancelled periods are passed over, so saving "F" or "G" for the same dates after a
    // cancellation starts a new period row instead of reviving the old one.
    QVariant periodo =
        Primeiro(QStringLiteral("select ID from GER_PERIODO where ") + kOndePeriodo + QStringLiteral(" and STATUS <> 'C'"),
                 &chave);
    if (!periodo.isNull()) {
        TParams status = Valores({{"STATUS", statusPeriodo}, {"ID", periodo}});
        Conexao().Execute(QStringLiteral("update GER_PERIODO set STATUS = :STATUS where ID = :ID"), &status);
    } else if (psStatus == QLatin1String("A") || psStatus == QLatin1String("C")) {
        // "A" and "C" only change a period that exists. Without one there is nothing to write, but
        // the block is still ended normally.
        bloco.Termina(true);
        return;
    } else {
        periodo = Insere(QStringLiteral("GER_PERIODO"),
                         Valores({{"EMPRESA", piEmpresa},
                                  {"REVENDA", piRevenda},
                                  {"MENU", piMenu},
                                  {"DATA_INICIO", DateTimeToQDateTime(pdDataInicio)},
                                  {"DATA_FIM", DateTimeToQDateTime(pdDataFim)},
                                  {"STATUS", statusPeriodo},
                                  {"DATA_INCLUSAO", DateTimeToQDateTime(Now())}}));
    }
    // Every save that gets this far adds a movement, so the period keeps a history. Its ID ties
    // the file, settings and log rows below to this save.
    const qint64 movimento = Insere(QStringLiteral("GER_PERIODO_MOVIMENTACAO"),
                                    Valores({{"ID_PERIODO", periodo},
                                             {"STATUS", psStatus},
                                             {"USUARIO", Aplicacao->Usuario},
                                             {"DATA_INCLUSAO", DateTimeToQDateTime(Now())}}));
    // A closing without a file name, or whose file does not exist, is still recorded, only without
    // a file. A file that exists but cannot be opened raises and stops the save.
    if (psStatus == QLatin1String("F") && !pArquivo.trimmed().isEmpty() && QFileInfo::exists(pArquivo)) {
        QFile arquivo(pArquivo);
        if (!arquivo.open(QIODevice::ReadOnly)) {
            throw Exception(arquivo.errorString());
        }
        // Only the file name is kept, not its folder; the content is read into memory whole.
        Insere(QStringLiteral("GER_PERIODO_MOV_ARQ"), Valores({{"ID_PERIODO_MOVIMENTACAO", movimento},
                                                               {"NOME_ARQUIVO", QFileInfo(pArquivo).fileName()},
                                                               {"ARQUIVO", arquivo.readAll()}}));
    }
    if (psStatus == QLatin1String("G") && PForm) {
        // Finds the latest controls' text saved for this period row. It has to run before the new
        // text is inserted, or it would find the new one and compare it with itself.
        auto anterior = Conexao().OpenCursor(
            QStringLiteral(" select GPMC.CONFIGURACAO, GPMC.ID, GPMC.ID_PERIODO_MOVIMENTACAO  from "
                           "GER_PERIODO_MOVIMENTACAO GPM,       GER_PERIODO_MOV_CONFTELA GPMC  where   GPM.ID_PERIODO "
                           "= ") +
            QString::number(periodo.toLongLong()) +
            QStringLiteral(" AND   GPM.ID = GPMC.ID_PERIODO_MOVIMENTACAO AND   GPMC.TIPO = 'T'   ORDER BY GPM.ID DESC "));
        const bool temAnterior = anterior->Next();
        const QString textoAntigo = temAnterior ? anterior->Value(0).toString() : QString();
        const qint64 movimentoAntigo = temAnterior ? anterior->Value(2).toLongLong() : 0;
        // The values needed are already copied, so the cursor is closed before the statements
        // below write to the table it reads.
        anterior.reset();
        const QString textoNovo = Captura(*PForm);
        // Needs both texts at once, so it comes before the old rows are deleted at the end.
        GravaLog(*PForm, textoAntigo, textoNovo, movimento);
        for (TDataSet* dados : DadosDasGrades(*PForm)) {
            // A dataset without fields is stored as one empty object, so its row still holds valid
            // JSON.
            QString json = dados->FieldCount() == 0 ? QStringLiteral("[{}]") : DataSetParaJson(*dados, QString(), false);
            // One "C" row per grid dataset, under the object name by which the restore looks it
            // up. Removing the line breaks keeps the JSON on one line.
            Insere(QStringLiteral("GER_PERIODO_MOV_CONFTELA"),
                   Valores({{"ID_PERIODO_MOVIMENTACAO", movimento},
                            {"TIPO", QStringLiteral("C")},
                            {"CAMPO", dados->objectName()},
                            {"CONFIGURACAO", json.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'))}}));
        }
        // The "T" row holds the text of all controls together and has no CAMPO.
        Insere(QStringLiteral("GER_PERIODO_MOV_CONFTELA"), Valores({{"ID_PERIODO_MOVIMENTACAO", movimento},
                                                                    {"TIPO", QStringLiteral("T")},
                                                                    {"CONFIGURACAO", textoNovo}}));
        // Once the new rows are in, those of the earlier save are deleted, grid data included. The
        // movements and their log rows remain, so the history of changes outlives the settings
        // themselves.
        if (temAnterior) {
            Conexao().Execute(QStringLiteral("delete from GER_PERIODO_MOV_CONFTELA where ID_PERIODO_MOVIMENTACAO = ") +
                              QString::number(movimentoAntigo));
        }
    }
    bloco.Termina(true);
    QApplication::processEvents();
}

QString TdmGeral::BaixaArquivoPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio,
                                      TDateTime pdDataFim, const QString& pCaminhoArquivo) {
    if (pCaminhoArquivo.trimmed().isEmpty()) {
        return QString();
    }
    const TParams chave = ChavePeriodo(piEmpresa, piRevenda, piMenu, pdDataInicio, pdDataFim);
    // Both the period and the movement must have status "F", and of several closings the last is
    // taken. A period reopened since then gives no file.
    const QVariant movimento = Primeiro(
        QStringLiteral("select GPV.ID from GER_PERIODO GP, GER_PERIODO_MOVIMENTACAO GPV where GP.STATUS = 'F' and GP.ID = "
                       "GPV.ID_PERIODO and GPV.STATUS = 'F' and") +
            OndePeriodoGP() +
            QStringLiteral(" ORDER BY GPV.ID DESC "),
        &chave);
    // An empty result means that no closing was found; otherwise the other overload writes the
    // file and gives its path.
    return movimento.isNull() ? QString() : BaixaArquivoPeriodo(movimento.toDouble(), pCaminhoArquivo);
}

// The stored name is only a name: its folder parts are dropped, so the file lands inside the folder.
QString TdmGeral::BaixaArquivoPeriodo(double pdID_PERIODO_MOVIMENTACAO, const QString& pCaminhoArquivo) {
    if (pCaminhoArquivo.trimmed().isEmpty()) {
        return QString();
    }
    // A separator is added only if missing: "saida" becomes "saida/", while "saida/" stays. The
    // folder must already exist, since opening a file does not create it.
    QString pasta = pCaminhoArquivo.trimmed();
    if (!pasta.endsWith(QLatin1Char('/')) && !pasta.endsWith(QLatin1Char('\\'))) {
        pasta += QLatin1Char('/');
    }
    TParams chave = Valores({{"ID", static_cast<qint64>(pdID_PERIODO_MOVIMENTACAO)}});
    auto cursor = Conexao().OpenCursor(
        QStringLiteral("Select ARQUIVO, NOME_ARQUIVO from GER_PERIODO_MOV_ARQ where ID_PERIODO_MOVIMENTACAO = :ID"), &chave);
    // A closing may have been saved without a file, and then there is no row here.
    if (!cursor->Next()) {
        return QString();
    }
    // Backslashes become slashes first because only some platforms treat them as separators:
    // "C:\temp\marco.txt" gives "marco.txt".
    const QString nome = QFileInfo(cursor->Value(1).toString().replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (nome.trimmed().isEmpty() || nome == QLatin1String("..") || nome == QLatin1String(".")) {
        return QString();
    }
    QFile arquivo(pasta + nome);
    // A file of the same name is overwritten. Failing to open it or to write raises, whereas a
    // missing row or name only returns an empty text.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        arquivo.write(cursor->Value(0).toByteArray()) < 0) {
        throw Exception(arquivo.errorString());
    }
    return arquivo.fileName();
}

// Gives the status of the newest row for these dates, cancelled ones included. A period cancelled
// and then saved again with "G" answers "A"; one never saved answers with an empty text.
QString TdmGeral::BuscaSituacaoPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio,
                                       TDateTime pdDataFim) {
    const TParams chave = ChavePeriodo(piEmpresa, piRevenda, piMenu, pdDataInicio, pdDataFim);
    return Primeiro(QStringLiteral("select STATUS from GER_PERIODO where ") + kOndePeriodo +
                        QStringLiteral(" ORDER BY ID DESC "),
                    &chave)
        .toString();
}

// ---- window settings ----

QString TdmGeral::LeValor(const QString& ComponentName, const QString& Config) {
    // The namespace must be written out: inside the class, the bare name would find this same
    // method and call itself without end.
    return ConfiguracaoTela::LeValor(ComponentName, Config);
}

void TdmGeral::ConfiguraComponente(QObject& Component, const QString& ValorComp, const QString& Config) {
    ConfiguracaoTela::ConfiguraComponente(Component, ValorComp, Config);
}

// Restores only what was saved and returns the name of the last component set, or an empty text if
// none was.
QString TdmGeral::CarregaConfTelaPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio,
                                         TDateTime pdDataFim, QObject& PForm) {
    const auto linhas = ConfiguracoesArquivadas(piEmpresa, piRevenda, piMenu, pdDataInicio, pdDataFim);
    const QString controles = ValorDe(linhas, QString());
    // Without the controls' text nothing is restored, not even grid data that was saved.
    if (controles.isEmpty()) {
        return QString();
    }
    QString ultimo;
    for (QObject* o : Componentes(PForm)) {
        if (EhDados(*o)) {
            const QString json = ValorDe(linhas, o->objectName());
            // A dataset without a saved row keeps its present content.
            if (!json.isEmpty()) {
                ConfiguracaoTela::ConfiguraComponente(*o, json, controles);
                ultimo = o->objectName();
            }
            continue;
        }
        if (auto* lista = qobject_cast<QListWidget*>(o); lista && Entradas(*o).constFirst() == o->objectName()) {
            lista->clear();  // a list box is emptied before its entry is sought
        }
        // The entries are asked for again because the list may just have been emptied.
        const QString primeira = Entradas(*o).value(0);
        // The "||" after the name marks an entry of the settings text. A control without one keeps
        // its present value and does not change the returned name.
        if (primeira.isEmpty() || !controles.contains(primeira + QStringLiteral("||"))) {
            continue;
        }
        ConfiguracaoTela::ConfiguraComponente(*o, ConfiguracaoTela::LeValor(o->objectName(), controles), controles);
        ultimo = o->objectName();
    }
    return ultimo;
}

void TdmGeral::CarregaConfTelaPeriodoExt(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataIni,
                                         TDateTime pdDataFim, QObject& PForm) {
    try {
        const auto linhas = ConfiguracoesArquivadas(piEmpresa, piRevenda, piMenu, pdDataIni, pdDataFim);
        // Stops only when there are no rows at all, so grid data is applied even if the controls'
        // text is missing.
        if (linhas.isEmpty()) {
            return;
        }
        AplicaTudo(PForm, ValorDe(linhas, QString()), [&linhas](const QString& nome) { return ValorDe(linhas, nome); });
    } catch (const std::exception&) {
        // a restore that cannot run leaves the window as it is
    }
}

// Writes the settings held in the archive, not what the window shows now; PForm only lends its
// name to the heading. Errors are shown to the user and not passed on.
void TdmGeral::GravaConfig(const QString& Arquivo, int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataIni,
                           TDateTime pdDataFim, QObject& PForm, bool pExibeTela, bool pLimpaTabelas) {
    TJanelaAguarde aguarde(pExibeTela, TAguarde::GerandoArquivo);
    try {
        const auto linhas = ConfiguracoesArquivadas(piEmpresa, piRevenda, piMenu, pdDataIni, pdDataFim);
        // Nothing archived means no file and no message.
        if (linhas.isEmpty()) {
            return;
        }
        // Each setting must fit on one line of the file, so a CR LF pair inside it is written as
        // "$|#"; CarregaConfig turns it back. "a", a line break and "b" become "a$|#b".
        const auto umaLinha = [](QString texto) { return texto.replace(QStringLiteral("\r\n"), QStringLiteral("$|#")); };
        QStringList arquivo{QStringLiteral("[%1]").arg(PForm.objectName())};
        for (const auto& [campo, texto] : linhas) {
            // The controls' text has an empty name in the archive and is written as "Components",
            // the name CarregaConfig asks for.
            arquivo << umaLinha(campo.isEmpty() ? QStringLiteral("Components") : campo) + QLatin1Char('=') + umaLinha(texto);
            QApplication::processEvents();
        }
        // GravaLinhasAnsi returns the error text, so empty means the file was written.
        if (const QString falha = GravaLinhasAnsi(Arquivo, arquivo); !falha.isEmpty()) {
            throw Exception(falha);
        }
        // Comes after the file is written, so a failed write leaves the archive untouched. The
        // delete covers the settings rows of every movement of the period, whatever its status.
        if (pLimpaTabelas) {
            TParams chave = ChavePeriodo(piEmpresa, piRevenda, piMenu, pdDataIni, pdDataFim);
            if (!dmConexao->ExecutaDML(
                    QStringLiteral("delete from GER_PERIODO_MOV_CONFTELA where ID_PERIODO_MOVIMENTACAO in (select GPM.ID "
                                   "from GER_PERIODO_MOVIMENTACAO GPM, GER_PERIODO GP where GP.ID = GPM.ID_PERIODO and") +
                        OndePeriodoGP() +
                        QStringLiteral(")"),
                    false, &chave)) {
                throw Exception(dmConexao->GetMensagemErro());
            }
        }
    } catch (const std::exception& e) {
        // The program's own exceptions carry their text in Message; for others what() is read as
        // UTF-8.
        const auto* erro = dynamic_cast<const Exception*>(&e);
        ExibeMensagem(erro ? erro->Message() : QString::fromUtf8(e.what()), mtCustom, {mbOK});
    }
}

void TdmGeral::CarregaConfig(const QString& Arquivo, QObject& PForm, bool pExibeTela) {
    TJanelaAguarde aguarde(pExibeTela, TAguarde::CarregandoArquivo);
    QFile arquivo(Arquivo);
    // A file that cannot be opened is passed over without a message, and the window stays as it
    // is.
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return;
    }
    QHash<QString, QString> valores;
    for (const QString& linha : TextoDeAnsi(arquivo.readAll()).split(QStringLiteral("\r\n"))) {
        // The first "=" ends the name, so the value may contain more: "Components=a=b" gives
        // "a=b". The heading in brackets and blank lines have no name before a "=" and are
        // skipped.
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual > 0) {
            // If a name is repeated, the last line counts.
            valores.insert(linha.left(igual), QString(linha.mid(igual + 1)).replace(QStringLiteral("$|#"), QStringLiteral("\r\n")));
        }
    }
    // A component without a line in the file is given an empty value. The heading is not compared
    // with the window, so the caller must choose a file that belongs to it.
    AplicaTudo(PForm, valores.value(QStringLiteral("Components")), [&valores](const QString& nome) { return valores.value(nome); });
}
