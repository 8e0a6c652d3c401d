// Completing a report's title rows with the sums of their devolutions and payments. Every value
// of a row reaches the statement bound.
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/reports/UdmRelatoriosQueltaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"

namespace {

// The title of the current row as the statements bind it; the company is the session's.
TParams ChaveTitulo(const TDataSet& titulos) {
    // The parameter names must match the placeholders in kDoTitulo; the follow-up query of
    // BuscaHistoricoTitulos relies on the same six.
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA"))
        .SetAsInteger(titulos.FieldByName(QStringLiteral("REVENDA")).AsInteger());
    params.CreateParam(ftLargeint, QStringLiteral("TITULO"))
        .SetAsInteger(titulos.FieldByName(QStringLiteral("TITULO")).AsLargeInt());
    params.CreateParam(ftString, QStringLiteral("DUPLICATA"))
        .SetAsString(titulos.FieldByName(QStringLiteral("DUPLICATA")).AsString());
    params.CreateParam(ftLargeint, QStringLiteral("CLIENTE"))
        .SetAsInteger(titulos.FieldByName(QStringLiteral("CLIENTE")).AsLargeInt());
    params.CreateParam(ftString, QStringLiteral("TIPO"))
        .SetAsString(titulos.FieldByName(QStringLiteral("TIPO")).AsString());
    return params;
}

// Begins with a space because it is joined straight onto the table name. It already holds the
// WHERE, so whatever follows it, such as the text from Periodo, has to start with "and". The
// columns carry no table prefix, so it suits single-table statements only.
const QString kDoTitulo = QStringLiteral(
    " WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND TITULO = :TITULO AND DUPLICATA = :DUPLICATA AND "
    "CLIENTE = :CLIENTE AND TIPO = :TIPO");

// The period condition when both texts read as dates; the whole history otherwise.
QString Periodo(const QString& coluna, const QString& dataIni, const QString& dataFim, TParams& params) {
    TDateTime inicio = 0;
    TDateTime fim = 0;
    // Both ends must parse and lie above zero. One bad end drops the whole condition: a good start
    // date with an unreadable end date gives no filter at all, not an open-ended one.
    if (!TryStrToDate(dataIni, inicio) || !TryStrToDate(dataFim, fim) || inicio <= 0 || fim <= 0) {
        return QString();
    }
    // The two parameters are added only on the path that also returns their placeholders, so the
    // statement and its parameter list stay in step.
    params.CreateParam(ftDate, QStringLiteral("DATAINI")).SetAsDate(inicio);
    params.CreateParam(ftDate, QStringLiteral("DATAFIM")).SetAsDate(fim);
    // A column name cannot be bound, so it is put in as text; the callers here pass fixed names.
    // BETWEEN includes both end values.
    return QStringLiteral(" and %1 BETWEEN :DATAINI and :DATAFIM").arg(coluna);
}

// The sums of one statement for the current row, by column name.
std::map<QString, double> Somas(const QString& sql, const TParams& params) {
    auto cursor = dmConexao->SQLConnection->OpenCursor(sql, &params);
    std::map<QString, double> somas;
    // One read is enough: a SUM without GROUP BY gives exactly one row, even when no record
    // matches the title.
    if (cursor->Next()) {
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            // Upper-case keys make the callers' lookups independent of the letter case in which
            // the database reports column names.
            somas[cursor->Column(i).Name.toUpper()] = cursor->Value(i).toDouble();
        }
    }
    return somas;
}

// Walks the packet's rows with the change log off and hands the completed packet back.
void CompletaTitulos(TDataPacket& pcdsFin, const std::function<void(TClientDataSet&)>& completa) {
    TClientDataSet titulos;
    titulos.SetData(pcdsFin);
    // With the log on, a client dataset would record every Post below as a pending change; with it
    // off, the sums simply become part of the row data.
    titulos.SetLogChanges(false);
    // The callback works on the current row and must leave the cursor there, since Next moves on
    // from wherever it stands. Callbacks run their own query per row, so the cost grows with the
    // number of titles.
    for (titulos.First(); !titulos.Eof(); titulos.Next()) {
        completa(titulos);
    }
    // Reached only when every row went through; if a callback throws, this assignment does not
    // happen.
    pcdsFin = titulos.Data();
}

// A complete Edit and Post for one field. Code that fills several fields of a row opens the edit
// itself and posts once.
void Escreve(TClientDataSet& titulos, const char* campo, double valor) {
    titulos.Edit();
    titulos.FieldByName(QLatin1String(campo)).SetAsFloat(valor);
    titulos.Post();
}

}  // namespace

// Stores each title's returned-cheque sum in DEVOLUCAO_CH. BuscaLancamentosEfetuados subtracts
// that field from the payments of CH rows, so this has to run first for the net figure to be
// right.
void TdmRelatoriosQueltaServer::BuscaDevolucoesCheques(TDataPacket& pcdsFin, const QString& pDataIni,
                                                       const QString& pDataFim) {
    CompletaTitulos(pcdsFin, [&](TClientDataSet& titulos) {
        TParams params = ChaveTitulo(titulos);
        // Periodo adds its dates to params while this text is being built, so the statement must
        // be finished before Somas gets params.
        const QString sql = QStringLiteral("SELECT SUM(VAL_DEVOLUCAO) DEVOLUCAO FROM FIN_DEVOLUCAO_CHEQUE") +
                            kDoTitulo + Periodo(QStringLiteral("DTA_DEVOLUCAO"), pDataIni, pDataFim, params);
        const double devolucao = Somas(sql, params)[QStringLiteral("DEVOLUCAO")];
        Escreve(titulos, "DEVOLUCAO_CH", devolucao);
        // Only CH rows with status LP take the sum in DEVOLUCAO as well; the others keep what that
        // field already holds.
        if (titulos.FieldByName(QStringLiteral("TIPO")).AsString() == QLatin1String("CH") &&
            titulos.FieldByName(QStringLiteral("STATUS")).AsString() == QLatin1String("LP")) {
            Escreve(titulos, "DEVOLUCAO", devolucao);
        }
    });
}

// Writes DEVOLUCAO on every row, with 0 when the lookup finds no such column. Run after
// BuscaDevolucoesCheques, it replaces the value stored there for CH rows with status LP.
void TdmRelatoriosQueltaServer::BuscaDevolucoesEfetuados(TDataPacket& pcdsFin, const QString& pDataIni,
                                                         const QString& pDataFim) {
    CompletaTitulos(pcdsFin, [&](TClientDataSet& titulos) {
        TParams params = ChaveTitulo(titulos);
        const QString sql = QStringLiteral("SELECT SUM(VAL_DEVOLUCAO) DEVOLUCAO FROM FIN_DEVOLUCAO") + kDoTitulo +
                            Periodo(QStringLiteral("DTA_DEVOLUCAO"), pDataIni, pDataFim, params);
        Escreve(titulos, "DEVOLUCAO", Somas(sql, params)[QStringLiteral("DEVOLUCAO")]);
    });
}

void TdmRelatoriosQueltaServer::BuscaLancamentosEfetuados(TDataPacket& pcdsFin, bool pBonus, bool pFloorPlan,
                                                          bool pHoldBack, bool pContribuicao,
                                                          const QString& pDataIni, const QString& pDataFim) {
    // The expression depends only on the flags, so it is built once, outside the row walk. For a
    // payment of 100 with addition 5, fine 2 and discount 10 the base is 97; with pBonus set and a
    // bonus of 7 it becomes 90.
    QString pagamento = QStringLiteral("SUM((VAL_PAGAMENTO + VAL_ACRESCIMO + VAL_MULTA - VAL_DESCONTO) ");
    if (pBonus) {
        // The bonus lowers the payment while the three options below raise it. The coalesce keeps
        // a null bonus from turning the whole expression for that payment into null.
        pagamento += QStringLiteral("- coalesce(VAL_BONUS,0) ");
    }
    if (pFloorPlan) {
        pagamento += QStringLiteral("+ coalesce(VAL_FLOOR_PLAN,0) ");
    }
    if (pHoldBack) {
        pagamento += QStringLiteral("+ coalesce(VAL_HOLD_BACK,0) ");
    }
    if (pContribuicao) {
        pagamento += QStringLiteral("+ coalesce(VAL_CONTRIBUICAO,0) ");
    }
    // Closes the SUM opened above and leaves a comma, because the fixed columns of the SELECT
    // follow directly.
    pagamento += QStringLiteral(") PAGAMENTO, ");
    CompletaTitulos(pcdsFin, [&](TClientDataSet& titulos) {
        // CP rows with status EM and ENVIADO 1 are left untouched, so extra values that
        // BuscaValoresAdicionais wrote on them survive. Other CP rows with status EM are handled
        // by both methods, and the later call decides their shared fields.
        if (titulos.FieldByName(QStringLiteral("TIPO")).AsString() == QLatin1String("CP") &&
            titulos.FieldByName(QStringLiteral("STATUS")).AsString() == QLatin1String("EM") &&
            titulos.FieldByName(QStringLiteral("ENVIADO")).AsInteger() == 1) {
            return;
        }
        TParams params = ChaveTitulo(titulos);
        // The aliases double as field names in the loop below. An alias that no longer matches
        // would raise no error: the map lookup would create the entry and the field would get 0.
        const QString sql =
            QStringLiteral("SELECT ") + pagamento +
            QStringLiteral("SUM(VAL_FLOOR_PLAN) FLOOR_PLAN, SUM(VAL_HOLD_BACK) HOLD_BACK, SUM(VAL_CONTRIBUICAO) "
                           "CONTRIBUICAO, SUM(VAL_BONUS) BONUS, SUM(VAL_PAGAMENTO) VAL_PAGO, SUM(VAL_MULTA) MULTA, "
                           "SUM(coalesce(VAL_DESCONTO,0)) DESCONTO, SUM(coalesce(VAL_ACRESCIMO,0)) ACRESCIMO FROM "
                           "FIN_TITULO_PAGAMENTO") +
            kDoTitulo + Periodo(QStringLiteral("DTA_PAGAMENTO"), pDataIni, pDataFim, params);
        std::map<QString, double> somas = Somas(sql, params);
        double valor = somas[QStringLiteral("PAGAMENTO")];
        // Returned cheques do not count as paid: with 500 in payments and 120 in DEVOLUCAO_CH,
        // PAGAMENTO becomes 380. VAL_PAGO below stays the plain sum of VAL_PAGAMENTO.
        if (titulos.FieldByName(QStringLiteral("TIPO")).AsString() == QLatin1String("CH")) {
            valor -= titulos.FieldByName(QStringLiteral("DEVOLUCAO_CH")).AsFloat();
        }
        // All nine fields go into one edit, so the row is posted once.
        titulos.Edit();
        titulos.FieldByName(QStringLiteral("PAGAMENTO")).SetAsFloat(valor);
        for (const char* campo :
             {"VAL_PAGO", "MULTA", "DESCONTO", "ACRESCIMO", "FLOOR_PLAN", "HOLD_BACK", "CONTRIBUICAO", "BONUS"}) {
            titulos.FieldByName(QLatin1String(campo)).SetAsFloat(somas[QLatin1String(campo)]);
        }
        titulos.Post();
    });
}

// Issued payables take the extra values of the vehicles their incoming invoice brought; with
// several vehicles the last one's stay.
void TdmRelatoriosQueltaServer::BuscaValoresAdicionais(TDataPacket& pcdsFin) {
    CompletaTitulos(pcdsFin, [](TClientDataSet& titulos) {
        if (titulos.FieldByName(QStringLiteral("TIPO")).AsString() != QLatin1String("CP") ||
            titulos.FieldByName(QStringLiteral("STATUS")).AsString() != QLatin1String("EM")) {
            return;
        }
        // The vehicles are found through the operation that brought the invoice, not through the
        // title, so ChaveTitulo does not fit here.
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        params.CreateParam(ftInteger, QStringLiteral("REVENDA"))
            .SetAsInteger(titulos.FieldByName(QStringLiteral("REVENDA")).AsInteger());
        params.CreateParam(ftLargeint, QStringLiteral("OPERACAO"))
            .SetAsInteger(titulos.FieldByName(QStringLiteral("OPERACAO")).AsLargeInt());
        // FMC is the invoice of the operation, and the join finds the vehicles whose
        // incoming-invoice columns all match it. The loop reads the columns by position, so their
        // order in the SELECT must stay as it is.
        auto veiculos = dmConexao->SQLConnection->OpenCursor(
            QStringLiteral(
                "SELECT VEI.VAL_FLOOR_PLAN, VEI.VAL_HOLDBACK, VEI.VAL_CONTRIBUICAO, VEI.VAL_BONUS FROM "
                "FAT_MOVIMENTO_CAPA FMC, VEI_VEICULO VEI WHERE FMC.EMPRESA = :EMPRESA AND FMC.REVENDA = :REVENDA AND "
                "FMC.OPERACAO = :OPERACAO AND FMC.EMPRESA = VEI.EMPRESA_NFENTRADA AND FMC.REVENDA = "
                "VEI.REVENDA_NFENTRADA AND FMC.NUMERO_NOTA_FISCAL = VEI.NUMERO_NOTA_NFENTRADA AND "
                "FMC.SERIE_NOTA_FISCAL = VEI.SERIE_NOTA_NFENTRADA AND FMC.TIPO_TRANSACAO = "
                "VEI.TIPO_TRANSACAO_NFENTRADA AND FMC.CONTADOR = VEI.CONTADOR_NFENTRADA"),
            &params);
        // Without a matching vehicle the loop never runs and the row keeps its values.
        while (veiculos->Next()) {
            titulos.Edit();
            titulos.FieldByName(QStringLiteral("FLOOR_PLAN")).SetAsFloat(veiculos->Value(0).toDouble());
            titulos.FieldByName(QStringLiteral("HOLD_BACK")).SetAsFloat(veiculos->Value(1).toDouble());
            titulos.FieldByName(QStringLiteral("CONTRIBUICAO")).SetAsFloat(veiculos->Value(2).toDouble());
            titulos.FieldByName(QStringLiteral("BONUS")).SetAsFloat(veiculos->Value(3).toDouble());
            // Starts from VAL_DESCONTO each time, so bonuses do not pile up over several vehicles:
            // with a discount of 10 and bonuses of 5 and 8 the field goes to 15, then 18, not 23.
            titulos.FieldByName(QStringLiteral("DESCONTO"))
                .SetAsFloat(titulos.FieldByName(QStringLiteral("VAL_DESCONTO")).AsFloat() + veiculos->Value(3).toDouble());
            titulos.FieldByName(QStringLiteral("ACRESCIMO"))
                .SetAsFloat(titulos.FieldByName(QStringLiteral("VAL_JUROS_MORA")).AsFloat());
            titulos.Post();
        }
    });
}

// One history row per follow-up of the collection contacts about each title.
void TdmRelatoriosQueltaServer::BuscaHistoricoTitulos(TDataPacket& pcdsFin, TDataPacket& pcdsHisTit) {
    // Starts from the rows already in the packet and appends to them, so a second call with the
    // same titles adds their follow-ups again.
    TClientDataSet historico;
    historico.SetData(pcdsHisTit);
    historico.SetLogChanges(false);
    CompletaTitulos(pcdsFin, [&historico](TClientDataSet& titulos) {
        TParams params = ChaveTitulo(titulos);
        // The title condition is spelled out with prefixes because EMPRESA, REVENDA and CONTATO
        // exist in both tables. The inner join leaves out contacts that have no follow-up.
        auto providencias = dmConexao->SQLConnection->OpenCursor(
            QStringLiteral("SELECT CC.CONTATO, CP.DES_PROVIDENCIA FROM CAC_CONTATO CC, CAC_PROVIDENCIA CP WHERE "
                           "CC.EMPRESA = CP.EMPRESA AND CC.REVENDA = CP.REVENDA AND CC.CONTATO = CP.CONTATO AND "
                           "CC.EMPRESA = :EMPRESA AND CC.REVENDA = :REVENDA AND CC.TITULO = :TITULO AND CC.DUPLICATA "
                           "= :DUPLICATA AND CC.CLIENTE = :CLIENTE AND CC.TIPO_DUPLICATA = :TIPO"),
            &params);
        while (providencias->Next()) {
            historico.Append();
            historico.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
            for (const char* campo : {"REVENDA", "TITULO", "CLIENTE", "DUPLICATA"}) {
                historico.FieldByName(QLatin1String(campo)).SetValue(titulos.FieldByName(QLatin1String(campo)).Value());
            }
            // The title's TIPO has another name in the history, so it cannot go through the loop
            // above.
            historico.FieldByName(QStringLiteral("TIPO_DUPLICATA"))
                .SetAsString(titulos.FieldByName(QStringLiteral("TIPO")).AsString());
            historico.FieldByName(QStringLiteral("CONTATO")).SetAsInteger(providencias->Value(0).toLongLong());
            historico.FieldByName(QStringLiteral("DES_PROVIDENCIA")).SetAsString(providencias->Value(1).toString());
            historico.Post();
        }
    });
    // Assigned after the whole walk, so a failure on a later title leaves the caller's history
    // packet as it was.
    pcdsHisTit = historico.Data();
}
