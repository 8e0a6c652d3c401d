// The month-end closing of the parts stock: per branch, in one transaction, the month's demand
// history, the repairs, the next month's opening stock and warehouse rows, the recount, the demand
// counters and the processing date; the branch's SMS statistics mail once it is committed.

#include <QRegularExpression>
#include <QStringList>
#include <nlohmann/json.hpp>

#include "core/net/EmailVornObject.h"
#include "core/utils/QORUtils.h"
#include "core/utils/QORUtilsDocumentos.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/uBibliotecaGeral01.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"

namespace {

using Pecas::TData;

// Closes a parts month for a list of branches. EncerraMes fixes the old and the new month once,
// then takes each line through EncerraRevenda, which runs the opening stock, the items, the
// customer classification and the final statements inside one transaction. The steps communicate
// through members: iPvEmpresa and iPvRevenda name the branch, bPvProcessando holds the callback's
// last answer and bPvErro a recorded failure, and either flag can stop the later steps. The
// statistics mail and the item classification follow the commit, and the first branch that is not
// closed ends the list.
QString EmpRev(int empresa, int revenda) {
    return QStringLiteral("%1.%2").arg(empresa).arg(revenda);
}

// Lines of the branch list cut at "."; a field that is not a whole number stops the closing.
int Campo(const QString& linha, int indice) {
    bool ok = false;
    // A missing field comes back from section as an empty string, which toInt refuses: "3.2" gives
    // 3 and 2, "3. 2" gives the same through the trim, but "3" alone passes index 0 and throws at
    // index 1.
    const int valor = linha.section(QLatin1Char('.'), indice, indice).trimmed().toInt(&ok);
    if (!ok) {
        throw Exception(QStringLiteral("'%1' não é um número inteiro válido")
                            .arg(linha.section(QLatin1Char('.'), indice, indice)));
    }
    return valor;
}

}  // namespace

// The callback's reply doubles as the cancel signal. Only a JSON true keeps bPvProcessando set;
// false, null, a number or a text clears it, and the callers test the flag at their next step. So
// every message sent is also a point where the user can stop the run.
void TdmPecaServer::Envia(TJSONCallback* cbPfMensagem, const QString& texto) {
    if (cbPfMensagem == nullptr) {
        // With nobody to ask, the run counts as wanted; leaving the flag as it was could make a
        // silent closing look cancelled.
        bPvProcessando = true;
        return;
    }
    const nlohmann::json resposta = cbPfMensagem->Execute(texto.toStdString());
    bPvProcessando = resposta.is_boolean() && resposta.get<bool>();
}

void TdmPecaServer::Progride(TJSONCallback* cbPfMensagem, int contados, int total, int& ultimo) {
    if (total <= 0) {
        // Keeps the division below away from a zero total; such a run sends no progress.
        return;
    }
    // Widened to 64 bits before the multiplication, since a count above about 21 million times 100
    // would overflow an int. The division cuts down: of 250 items, the second still gives 0 and
    // the third gives 1.
    const int percentual = static_cast<int>(static_cast<qint64>(contados) * 100 / total);
    // A message goes out only when the whole percentage rises, which spares the callback one call
    // per item. A cancel is therefore noticed at the next step of the percentage, not at the next
    // item.
    if (percentual > ultimo) {
        ultimo = percentual;
        Envia(cbPfMensagem, QStringLiteral("pgbClassifica#$#%1").arg(percentual));
    }
}

// Turns a failed statement into bPvErro instead of an exception, so the statements after it still
// run. The caller must look at bPvErro before it commits; statements executed directly on the
// connection throw instead and reach the handler in EncerraRevenda.
void TdmPecaServer::ExecutaEncerra(const QString& sql, const TParams& params) {
    try {
        dmConexao->SQLConnection->Execute(sql, &params);
    } catch (const std::exception&) {
        bPvErro = true;
    }
}

double TdmPecaServer::CustoReposicao(int pEmpresa, int pRevenda, int pItem) {
    // Created on first use and kept in the member, because the opening stock loop asks for a cost
    // once per item.
    if (!geral01_) {
        geral01_ = std::make_unique<TRAVuvev01>();
    }
    // Renewed on each call so that the kept helper works with the current session and connection.
    geral01_->AtualizaTAplicacao(Aplicacao, dmConexao->SQLConnection, 0);
    return geral01_->CalculaCustoReposicao(pEmpresa, pRevenda, pItem);
}

QString TdmPecaServer::EncerraMes(const QString& sPEmpRev, TJSONCallback* cbPfMensagem) {
    bPvProcessou = false;
    // Read once for the whole list: EncerraMesFinal moves the session's date after each closed
    // branch, and reading it again for the second branch would close the following month there.
    const TDateTime data = Aplicacao->DataProcessamento;
    AAno = YearOf(data);
    AMes = MonthOf(data);
    // Keeps the old date for EncerraMesFinal, which derives the new processing date from it and
    // not from the session.
    tPvDataNova2 = data;
    XData1 = EncodeDate(AAno, AMes, 1);
    // Last day of the month, reached by going one day back from the first of the next: for January
    // 2026, XData1 is 01/01, one month later is 01/02, and XData2 is 31/01.
    XData2 = IncMonth(XData1) - 1;
    // Year and month are both taken from the moved date, so that December 2025 leads to 2026 and
    // 1, not to month 13.
    NAno = YearOf(IncMonth(data));
    NMes = MonthOf(IncMonth(data));
    QString resultado;
    // Accepts the three usual line endings and drops empty lines. A line holding only blanks is
    // not empty, so it reaches Campo and throws.
    for (const QString& linha : sPEmpRev.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts)) {
        iPvEmpresa = Campo(linha, 0);
        iPvRevenda = Campo(linha, 1);
        // Zero or negative numbers skip the line without a message, unlike text that is no number,
        // which throws in Campo.
        if (iPvEmpresa <= 0 || iPvRevenda <= 0) {
            continue;
        }
        // Must be read before the branch is closed, because EncerraMesFinal sets the flag back to
        // 'N'. Anything but 'S', null included, means a normal closing.
        const bool conversao = Pecas::Valor(QStringLiteral("select EH_ENCERRAMES_CONVERSAO from GER_REVENDA where "
                                                           "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                                            {{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}})
                                   .toString() == QLatin1String("S");
        Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption#$#Encerrando Período.Aguarde... Emp/Rev: ") +
                                EmpRev(iPvEmpresa, iPvRevenda));
        if (!EncerraRevenda(cbPfMensagem, conversao)) {
            // Later branches are not tried once one is cancelled or fails; the ones before it stay
            // committed and are in the returned text.
            break;
        }
        // Only committed branches are added, each followed by a blank: closing 1.1 and 1.2 returns
        // "1.1 1.2 ".
        resultado += EmpRev(iPvEmpresa, iPvRevenda) + QLatin1Char(' ');
        // Mailed once the closing is kept: a mail never tells of a month that was rolled back.
        EnviaEstatisticaSMS(iPvEmpresa, iPvRevenda);
        Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption#$#Classificando Itens. Aguarde...Emp/Rev: ") +
                                EmpRev(iPvEmpresa, iPvRevenda));
        // Runs after the commit, so a failure here cannot undo the closing, though an exception
        // would still end the list. By now the session's date is in the new month; the arguments
        // ask for no carrying over, no retroactive run, and all items and models.
        ExecutaClassificacaoEmpRev(cbPfMensagem, false, false, false, QString(), -1, QString());
    }
    return resultado;
}

// One branch in its own transaction: true when it was closed and committed. Any failure rolls it back
// and hands the processing date back before it leaves.
bool TdmPecaServer::EncerraRevenda(TJSONCallback* cbPfMensagem, bool conversao) {
    // An earlier branch of the same call may have moved it already.
    const TDateTime dataAntes = Aplicacao->DataProcessamento;
    // Stands before the try, so a transaction that could not be opened is not rolled back.
    dmConexao->IniciaTransacao();
    try {
        sPvFiltro_RevendaMsg.clear();
        EncerraMesSaldoInicial(cbPfMensagem);
        // The two flags answer different questions: bPvErro says a step failed, bPvProcessando
        // says the caller still wants to go on. A conversion closing leaves out the item step but
        // goes on to the rest.
        if (!bPvErro && bPvProcessando && !conversao) {
            EncerraMesItens(cbPfMensagem);
        }
        sPvFiltro_RevendaMsg.clear();
        if (bPvProcessando && !bPvErro) {
            ClassificaClientesRevenda(cbPfMensagem);
        }
        sPvFiltro_RevendaMsg.clear();
        // The order of the conditions matters: EncerraMesFinal zeroes counters and moves dates, so
        // it is entered only when nothing has failed or been cancelled, and its own result decides
        // the commit.
        if (bPvProcessando && !bPvErro && EncerraMesFinal()) {
            dmConexao->ComitaTransacao();
            Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption#$#Encerramento Executado!  "));
            bPvProcessou = true;
            return true;
        }
    } catch (...) {
        dmConexao->RollbackTransacao();
        // The rollback reaches only the database. The session's date lives in memory and may
        // already have been moved by EncerraMesFinal, so it is put back by hand, here and on the
        // cancel path below.
        Aplicacao->DataProcessamento = dataAntes;
        throw;
    }
    // Reached without an exception: a step recorded an error, the callback asked to stop, or a
    // final statement failed.
    dmConexao->RollbackTransacao();
    Aplicacao->DataProcessamento = dataAntes;
    Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption#$#Encerramento Cancelado!  "));
    bPvProcessou = false;
    return false;
}

// The final statements, each by itself; false when one failed.
bool TdmPecaServer::EncerraMesFinal() {
    const TParams chave = Pecas::Parametros({{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}});
    // Must come after EncerraMesSaldoInicial, which copies these counters into the month's
    // history; zeroing them earlier would store a month without demand.
    ExecutaEncerra(QStringLiteral("update PEC_ITEM_REVENDA set DEMANDA_BALCAO = 0, DEMANDA_OFICINA = 0, "
                                  "DEMANDA_TELEMARK = 0, OCORRENCIA_VENDAS = 0, DEMANDA_MES = 0 where EMPRESA = "
                                  ":EMPRESA and REVENDA = :REVENDA"),
                   chave);
    // Five days past the last day of the closed month always falls in the next one, whose last day
    // becomes the new date: 15/01/2026 goes to 31/01, then 05/02, then 28/02. Starting from
    // tPvDataNova2 gives all branches of the call the same date.
    tPvDataNova = UltimoDiaTdt(UltimoDiaTdt(tPvDataNova2) + 5);
    ExecutaEncerra(QStringLiteral("update GER_REVENDA set DTA_PROCESSAMENTO = :DATA where EMPRESA = :EMPRESA and "
                                  "REVENDA = :REVENDA"),
                   Pecas::Parametros({{"DATA", QVariant::fromValue(TData{tPvDataNova})},
                                      {"EMPRESA", iPvEmpresa},
                                      {"REVENDA", iPvRevenda}}));
    // Keeps the session in step with the row just updated. It happens even if that update failed,
    // which is why EncerraRevenda restores the old date whenever this method returns false.
    Aplicacao->DataProcessamento = tPvDataNova;
    ExecutaEncerra(QStringLiteral("update MBB_PARAMETRO set CONTADOR_ARQUIVO_VEGA = 1 where EMPRESA = :EMPRESA and "
                                  "REVENDA = :REVENDA"),
                   chave);
    // Makes the conversion mode last for a single closing. As part of the transaction, a rollback
    // leaves the flag as it was, so a repeated attempt is still a conversion.
    ExecutaEncerra(QStringLiteral("update GER_REVENDA set EH_ENCERRAMES_CONVERSAO = 'N' where EMPRESA = :EMPRESA and "
                                  "REVENDA = :REVENDA"),
                   chave);
    return !bPvErro;
}

// The recount starts every item from the month's opening row: a branch without any opening row of the
// month while it holds book stock would lose all of it.
bool TdmPecaServer::SemEstoqueInicial() {
    // The second count is made only when the first finds no opening row. Quantities under 0.01,
    // negative ones included, are not taken as stock, so a new branch with neither opening rows
    // nor stock can still be closed.
    return Pecas::Valor(QStringLiteral(
                            "select count(*) from PEC_ESTOQUEINICIAL where EMPRESA = :EMPRESA and REVENDA = "
                            ":REVENDA and ANO = :ANO and MES = :MES"),
                        {{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}, {"ANO", AAno}, {"MES", AMes}})
                   .toInt() == 0 &&
           Pecas::Valor(
               QStringLiteral("select count(*) from PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and REVENDA = "
                              ":REVENDA and QTD_CONTABIL >= 0.01"),
               {{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}})
                   .toInt() > 0;
}

// Needs the branch members, both months and an open transaction, all set up by EncerraMes and
// EncerraRevenda. It refuses a month already closed, corrects the current stock figures, copies
// them into the new month and then goes through the items for history and cost. The outcome is
// left in bPvErro and bPvProcessando, while a failing direct statement throws.
void TdmPecaServer::EncerraMesSaldoInicial(TJSONCallback* cbPfMensagem) {
    bPvProcessou = false;
    // Cleared here for each branch, as the object keeps the flag from an earlier closing.
    bPvErro = false;
    const TParams chave = Pecas::Parametros({{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}});
    const TParams mesAtual =
        Pecas::Parametros({{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}, {"ANO", AAno}, {"MES", AMes}});
    // Same parameter names as mesAtual but the following month's values: mesAtual serves the
    // checks and corrections, mesNovo the deletes and inserts that open the new month. Mixing them
    // up would delete the month being closed.
    const TParams mesNovo =
        Pecas::Parametros({{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}, {"ANO", NAno}, {"MES", NMes}});
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    const bool conversao =
        Pecas::Valor(QStringLiteral("select COALESCE(EH_ENCERRAMES_CONVERSAO, 'N') from GER_REVENDA where EMPRESA = "
                                    ":EMPRESA and REVENDA = :REVENDA"),
                     {{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}})
            .toString() == QLatin1String("S");
    const QString historico = QStringLiteral(" from PEC_DEMANDA_HISTORICA where EMPRESA = :EMPRESA and REVENDA = "
                                             ":REVENDA and ANO = :ANO and MES = :MES");
    if (conversao) {
        // A conversion closing clears the month's history rather than refusing to run, and the
        // item loop writes none for it; both checks of the other branch are passed over.
        ExecutaEncerra(QStringLiteral("delete") + historico, mesAtual);
    } else {
        sPvFiltro_RevendaMsg = EmpRev(iPvEmpresa, iPvRevenda) + QLatin1Char(' ');
        // One row is enough to show that the month was closed before; going on would insert a
        // second history row for the items.
        if (conexao.OpenCursor(QStringLiteral("select 1") + historico, &mesAtual)->Next()) {
            Envia(cbPfMensagem, QStringLiteral("mtError#$#[Erro 2053] Emp/Rev/Mes/Ano [%1] [%2] [%3] já possui "
                                               "registros na demanda histórica.#$#Encerramento Cancelado!")
                                    .arg(sPvFiltro_RevendaMsg)
                                    .arg(AMes)
                                    .arg(AAno));
            bPvErro = true;
            return;
        }
        if (SemEstoqueInicial()) {
            Envia(cbPfMensagem,
                  QStringLiteral("mtError#$#[Erro 2054] Emp/Rev [%1] não possui estoque inicial do mês "
                                 "%2/%3 e possui estoque contábil: o encerramento zeraria o estoque. "
                                 "Verifique o encerramento do mês anterior.#$#Encerramento Cancelado!")
                      .arg(sPvFiltro_RevendaMsg)
                      .arg(AMes, 2, 10, QLatin1Char('0'))
                      .arg(AAno));
            bPvErro = true;
            return;
        }
    }
    // The three corrections must precede the copies below, or the new month would open with the
    // negative figures. Here a negative quantity loses its value as well, since there is no stock
    // left to carry it.
    conexao.Execute(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 0, VAL_ESTOQUE = 0, "
                                   "VAL_ESTOQUE_SEM_ICMSRET = 0 where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                   "QTD_CONTABIL < 0"),
                    &chave);
    // Negative quantities are already gone, so the product cannot be negative: 50 pieces valued at
    // -3 become 0.50, and a quantity of 0 becomes 0.
    conexao.Execute(QStringLiteral("update PEC_ITEM_REVENDA set VAL_ESTOQUE = QTD_CONTABIL * 0.01, "
                                   "VAL_ESTOQUE_SEM_ICMSRET = QTD_CONTABIL * 0.01 where EMPRESA = :EMPRESA and REVENDA "
                                   "= :REVENDA and VAL_ESTOQUE < 0"),
                    &chave);
    // Works on the warehouse rows of the old month, because those are the ones copied into the new
    // month further down.
    conexao.Execute(QStringLiteral("update PEC_ITEM_ARMAZEM set QUANTIDADE = 0 where EMPRESA = :EMPRESA and REVENDA = "
                                   ":REVENDA and ANO = :ANO and MES = :MES and QUANTIDADE < 0.01"),
                    &mesAtual);
    // Serves the percentage only; which items are handled is decided by the loop's own cursor.
    const int total =
        Pecas::Valor(QStringLiteral("select count(*) from PEC_ITEM_REVENDA PIR join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA "
                                    "= PIR.EMPRESA and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE join PEC_ITEM_RELACAO REL on "
                                    "REL.EMPRESA = PIR.EMPRESA and REL.ITEM_PUBLICO = PIR.ITEM_ESTOQUE and "
                                    "REL.ITEM_PUBLICO = REL.ITEM_ESTOQUE where PIR.EMPRESA = :EMPRESA and "
                                    "PIR.REVENDA = :REVENDA"),
                     {{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}})
            .toInt();
    Envia(cbPfMensagem, QStringLiteral("pgbClassifica#$#0"));
    // Rows already present for the new month are removed first, so the insert cannot leave two
    // opening rows for one item.
    conexao.Execute(QStringLiteral("delete from PEC_ESTOQUEINICIAL where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                                   "and ANO = :ANO and MES = :MES"),
                    &mesNovo);
    // The item loop is entered only with this flag set; from here on Progride may clear it through
    // the callback.
    bPvProcessando = true;
    // The month columns are filled from the parameters and the rest from the corrected current
    // stock, in one statement for the whole branch. PRECO_CUSTO starts as the item's own cost
    // price and may be replaced in the loop below. Three quantities that may be null are stored as
    // 0.
    conexao.Execute(
        QStringLiteral(
            "insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, VAL_ESTOQUE, QTD_CONTABIL, "
            "QTD_PEDIDA, QTD_RES_OFICINA, QTD_NEGOCIACAO, QTD_ALOCADA, QTD_ORCADA, QTD_LITIGIO, QTD_TRANSITO, "
            "QTD_TERCEIROS, QTD_PERTENCE_TERCEIROS, QTD_ENTREGA_FUTURA, QTD_VENDA_FUTURA, QTD_BOUTIQUE, "
            "QTD_NEGOCIACAO_BOUTIQUE, QTD_ORDEM, VAL_EST_MOEDA1, VAL_EST_MOEDA2, VAL_EST_MOEDA3, ORDEM_TRANSACAO, "
            "BASE_ICMS_RETIDO, QTD_CONFERENCIA, QTD_COMPROMETIDA, QTD_FABRICACAO, PRECO_CUSTO, PRECO_PUBLICO, "
            "VAL_ESTOQUE_SEM_ICMSRET, VAL_ICMS_RETIDO) select PIR.EMPRESA, PIR.REVENDA, PIR.ITEM_ESTOQUE, :ANO, :MES, "
            "PIR.VAL_ESTOQUE, PIR.QTD_CONTABIL, PIR.QTD_PEDIDA, PIR.QTD_RES_OFICINA, PIR.QTD_NEGOCIACAO, "
            "PIR.QTD_ALOCADA, PIR.QTD_ORCADA, PIR.QTD_LITIGIO, PIR.QTD_TRANSITO, PIR.QTD_TERCEIROS, "
            "COALESCE(PIR.QTD_PERTENCE_TERCEIROS, 0), COALESCE(PIR.QTD_ENTREGA_FUTURA, 0), "
            "COALESCE(PIR.QTD_VENDA_FUTURA, 0), PIR.QTD_BOUTIQUE, PIR.QTD_NEGOCIACAO_BOUTIQUE, PIR.QTD_ORDEM, "
            "PIR.VAL_EST_MOEDA1, PIR.VAL_EST_MOEDA2, PIR.VAL_EST_MOEDA3, PIR.ORDEM_TRANSACAO, PIR.BASE_ICMS_RETIDO, "
            "PIR.QTD_CONFERENCIA, PIR.QTD_COMPROMETIDA, PIR.QTD_FABRICACAO, PIE.PRECO_CUSTO, PIE.PRECO_PUBLICO_ATUAL, "
            "PIR.VAL_ESTOQUE_SEM_ICMSRET, PIR.VAL_ICMS_RETIDO from PEC_ITEM_REVENDA PIR join PEC_ITEM_ESTOQUE PIE on "
            "PIE.EMPRESA = PIR.EMPRESA and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE where PIR.EMPRESA = :EMPRESA and "
            "PIR.REVENDA = :REVENDA"),
        &mesNovo);
    conexao.Execute(QStringLiteral("delete from PEC_ITEM_ARMAZEM where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                   "ANO = :ANO and MES = :MES"),
                    &mesNovo);
    // Carries both months, as the copy reads rows of one and writes them under the other: ANO and
    // MES select, NANO and NMES are stored.
    const TParams copia = Pecas::Parametros({{"EMPRESA", iPvEmpresa},
                                             {"REVENDA", iPvRevenda},
                                             {"ANO", AAno},
                                             {"MES", AMes},
                                             {"NANO", NAno},
                                             {"NMES", NMes}});
    conexao.Execute(QStringLiteral("insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, "
                                   "CLIENTE_ARMAZEM, QUANTIDADE) select EMPRESA, REVENDA, ITEM_ESTOQUE, :NANO, :NMES, "
                                   "CLIENTE_ARMAZEM, QUANTIDADE from PEC_ITEM_ARMAZEM where EMPRESA = :EMPRESA and "
                                   "REVENDA = :REVENDA and ANO = :ANO and MES = :MES"),
                    &copia);
    // Read before the final step zeroes the demand and before the items are classified again, so
    // the history keeps the demand of the closed month together with the classes stored until
    // then.
    auto itens = conexao.OpenCursor(
        QStringLiteral("select PIR.ITEM_ESTOQUE, PIR.DEMANDA_BALCAO, PIR.DEMANDA_OFICINA, PIR.DEMANDA_TELEMARK, "
                       "PIR.OCORRENCIA_VENDAS, PIR.CLASS_ABC, PIR.CLASS_XYZ from PEC_ITEM_REVENDA PIR join "
                       "PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = PIR.EMPRESA and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE "
                       "where PIR.EMPRESA = :EMPRESA and PIR.REVENDA = :REVENDA"),
        &chave);
    int contados = 0;
    int ultimo = 0;
    while (bPvProcessando && itens->Next()) {
        Progride(cbPfMensagem, ++contados, total, ultimo);
        // Progride may just have received a cancel; leaving here keeps the item untouched, and the
        // transaction is rolled back later.
        if (!bPvProcessando) {
            break;
        }
        const int item = itens->Value(0).toInt();
        if (!conversao) {
            const TParams linha = Pecas::Parametros({{"EMPRESA", iPvEmpresa},
                                                     {"REVENDA", iPvRevenda},
                                                     {"ITEM", item},
                                                     {"ANO", AAno},
                                                     {"MES", AMes},
                                                     {"BALCAO", itens->Value(1)},
                                                     {"OFICINA", itens->Value(2)},
                                                     {"TELEMARK", itens->Value(3)},
                                                     {"OCORRENCIA", itens->Value(4)},
                                                     {"ABC", itens->Value(5)},
                                                     {"XYZ", itens->Value(6)}});
            conexao.Execute(QStringLiteral("insert into PEC_DEMANDA_HISTORICA (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, "
                                           "DEMANDABALCAO, DEMANDAOFICINA, DEMANDATELEMARK, OCORRENCIAVENDAS, "
                                           "CLASS_ABC, CLASS_XYZ, TAXA_ESGOTAMENTO) values (:EMPRESA, :REVENDA, "
                                           ":ITEM, :ANO, :MES, :BALCAO, :OFICINA, :TELEMARK, :OCORRENCIA, :ABC, :XYZ, "
                                           "0.0)"),
                            &linha);
        }
        const double custo = CustoReposicao(iPvEmpresa, iPvRevenda, item);
        // A cost of zero or less is taken as not found, and the opening row keeps the cost price
        // copied from the item. With a copied price of 10 and a calculated 12.50 the row ends at
        // 12.50; with a calculated 0 it stays at 10.
        if (custo > 0) {
            const TParams preco = Pecas::Parametros(
                {{"CUSTO", custo}, {"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}, {"ITEM", item}, {"ANO", NAno},
                 {"MES", NMes}});
            conexao.Execute(QStringLiteral("update PEC_ESTOQUEINICIAL set PRECO_CUSTO = :CUSTO where EMPRESA = "
                                           ":EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and ANO = :ANO "
                                           "and MES = :MES"),
                            &preco);
        }
    }
    sPvFiltro_RevendaMsg = EmpRev(iPvEmpresa, iPvRevenda) + QLatin1Char(' ');
    if (bPvProcessando) {
        // This message can still cancel: a reply other than true clears bPvProcessando, and
        // EncerraRevenda then goes to its rollback.
        Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption#$#1a. parte do encerramento Executado! Emp/Rev: ") +
                                sPvFiltro_RevendaMsg);
        bPvProcessou = true;
    } else {
        Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption#$#1a. parte do encerramento Cancelado! Emp/Rev: ") +
                                sPvFiltro_RevendaMsg);
        // Set after the message on purpose of order: the callback may answer true to it and raise
        // bPvProcessando again, and without bPvErro the cancelled branch would go on to the next
        // steps.
        bPvErro = true;
        bPvProcessou = false;
    }
}

void TdmPecaServer::EnviaEstatisticaSMS(int pEmpresa, int pRevenda) {
    try {
        const TParams chave = Pecas::Parametros({{"EMPRESA", pEmpresa}, {"REVENDA", pRevenda}});
        auto linha = dmConexao->SQLConnection->OpenCursor(
            QStringLiteral("select GE.CODIGO_QOR, GR.CNPJ, GR.RAZAO_SOCIAL, GR.READTIMEOUT, CP.USUARIO_EMAIL_SMS, "
                           "CP.SENHA_EMAIL_SMS, CP.SERVIDOR_EMAIL_SMS, CP.PORTA_EMAIL_SMS, CP.EMAIL_SMS from "
                           "GER_EMPRESA GE join GER_REVENDA GR on GR.EMPRESA = GE.EMPRESA join CAC_PARAMETRO CP on "
                           "CP.EMPRESA = GR.EMPRESA and CP.REVENDA = GR.REVENDA where GR.EMPRESA = :EMPRESA and "
                           "GR.REVENDA = :REVENDA"),
            &chave);
        // The inner joins give no row for a branch without a CAC_PARAMETRO entry, and then no mail
        // is sent.
        if (!linha->Next()) {
            return;
        }
        const QString servidor = linha->Value(6).toString();
        const int porta = linha->Value(7).toInt();
        const QString endereco = linha->Value(8).toString();
        // Server, port and address are all required; a null port reads as 0 and ends here too.
        if (servidor.isEmpty() || porta == 0 || endereco.isEmpty()) {
            return;
        }
        const QString senha = DeCript(linha->Value(5).toString());
        // A null, zero or negative READTIMEOUT falls back to 10.
        const int tempo = linha->Value(3).toInt() > 0 ? linha->Value(3).toInt() : 10;
        QStringList corpo = {
            QStringLiteral("CNPJ: ") + FormataCNPJ(linha->Value(1).toString()),
            QStringLiteral("Razão Social: ") + linha->Value(2).toString(),
            QStringLiteral("Empresa/Revenda: ") + EmpRev(pEmpresa, pRevenda),
            QString(),
            QStringLiteral("Programa:"),
            QStringLiteral("- Versão: 5.17"),
            QStringLiteral("- Data de compilação: 17/01/2026 - 01:47"),
            QString(),
            QStringLiteral("Banco de Dados:"),
            QStringLiteral("- Nome: ") + Aplicacao->BancoDados,
            QStringLiteral("- Local: ") + Aplicacao->DataBase,
            QStringLiteral("- Versão: 5.17"),
            QStringLiteral("- IP da estação: ") + Aplicacao->IP,
            QString(),
            QStringLiteral("Driver da conexão: ") + Aplicacao->DriverBanco,
            QString(),
        };
        // FIM is the day after the month's last and is compared with "<", so messages of the whole
        // last day count: for January 2026 the range runs from 01/01 up to but not including
        // 01/02, and one sent on 31/01 at 23:50 is in it.
        const TParams periodo = Pecas::Parametros({{"EMPRESA", pEmpresa},
                                                   {"REVENDA", pRevenda},
                                                   {"INICIO", QVariant::fromValue(TData{XData1})},
                                                   {"FIM", QVariant::fromValue(TData{XData2 + 1})}});
        auto status = dmConexao->SQLConnection->OpenCursor(
            QStringLiteral("select C.STATUS_SMS, S.DESCRICAO_SIMPLIFICADA, count(*) from CAC_CONTATO C join "
                           "CAC_STATUS_SMS S on C.STATUS_SMS = S.COD_STATUS_SMS where C.EMPRESA = :EMPRESA and "
                           "C.REVENDA = :REVENDA and C.ORIGEM = 'A' and C.STATUS_SMS is not null and "
                           "C.DTA_ENVIO_SMS >= :INICIO and C.DTA_ENVIO_SMS < :FIM group by C.STATUS_SMS, "
                           "S.DESCRICAO_SIMPLIFICADA"),
            &periodo);
        bool primeira = true;
        while (status->Next()) {
            // The heading is added with the first status row, so a month without messages leaves
            // no empty section.
            if (primeira) {
                corpo << QStringLiteral("Estatísticas das mensagens SMS:");
                primeira = false;
            }
            corpo << QStringLiteral("- %1(%2): %3")
                         .arg(status->Value(1).toString(), status->Value(0).toString(), status->Value(2).toString());
        }
        TMailMessage mensagem;
        mensagem.ContentType = QStringLiteral("text/plain");
        mensagem.Body = corpo.join(QStringLiteral("\r\n"));
        // The branch's configured address is sender, reply address and sole recipient at once.
        mensagem.FromAddress = endereco;
        mensagem.ReplyTo = endereco;
        mensagem.Recipients = {endereco};
        mensagem.FromName = QStringLiteral("Quelta");
        mensagem.Subject = QStringLiteral("Informações sobre o Vorn DMS: ") + linha->Value(0).toString();
        TEmailVornObject email;
        email.Enviar(servidor, linha->Value(4).toString(), senha, porta, false, mensagem, tempo, false);
    } catch (const std::exception&) {
        // The statistics mail is a courtesy: the closing stands without it.
    }
}
