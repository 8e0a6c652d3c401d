// Completing a report's title rows with the sums of their devolutions and payments. Every value
// of a row reaches the statement bound.
#include "core/uAplicacao.h"
#include "core/udmConexao.h"
#include "modules/reports/UdmRelatoriosQueltaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"

namespace {

// The title of the current row as the statements bind it; the company is the session's.
TParams ChaveTitulo(const TDataSet& titulos) {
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

const QString kDoTitulo = QStringLiteral(
    " WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND TITULO = :TITULO AND DUPLICATA = :DUPLICATA AND "
    "CLIENTE = :CLIENTE AND TIPO = :TIPO");

// The period condition when both texts read as dates; the whole history otherwise.
QString Periodo(const QString& coluna, const QString& dataIni, const QString& dataFim, TParams& params) {
    TDateTime inicio = 0;
    TDateTime fim = 0;
    if (!TryStrToDate(dataIni, inicio) || !TryStrToDate(dataFim, fim) || inicio <= 0 || fim <= 0) {
        return QString();
    }
    params.CreateParam(ftDate, QStringLiteral("DATAINI")).SetAsDate(inicio);
    params.CreateParam(ftDate, QStringLiteral("DATAFIM")).SetAsDate(fim);
    return QStringLiteral(" and %1 BETWEEN :DATAINI and :DATAFIM").arg(coluna);
}

// The sums of one statement for the current row, by column name.
std::map<QString, double> Somas(const QString& sql, const TParams& params) {
    auto cursor = dmConexao->SQLConnection->OpenCursor(sql, &params);
    std::map<QString, double> somas;
    if (cursor->Next()) {
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            somas[cursor->Column(i).Name.toUpper()] = cursor->Value(i).toDouble();
        }
    }
    return somas;
}

// Walks the packet's rows with the change log off and hands the completed packet back.
void CompletaTitulos(TDataPacket& pcdsFin, const std::function<void(TClientDataSet&)>& completa) {
    TClientDataSet titulos;
    titulos.SetData(pcdsFin);
    titulos.SetLogChanges(false);
    for (titulos.First(); !titulos.Eof(); titulos.Next()) {
        completa(titulos);
    }
    pcdsFin = titulos.Data();
}

void Escreve(TClientDataSet& titulos, const char* campo, double valor) {
    titulos.Edit();
    titulos.FieldByName(QLatin1String(campo)).SetAsFloat(valor);
    titulos.Post();
}

}  // namespace

void TdmRelatoriosQueltaServer::BuscaDevolucoesCheques(TDataPacket& pcdsFin, const QString& pDataIni,
                                                       const QString& pDataFim) {
    CompletaTitulos(pcdsFin, [&](TClientDataSet& titulos) {
        TParams params = ChaveTitulo(titulos);
        const QString sql = QStringLiteral("SELECT SUM(VAL_DEVOLUCAO) DEVOLUCAO FROM FIN_DEVOLUCAO_CHEQUE") +
                            kDoTitulo + Periodo(QStringLiteral("DTA_DEVOLUCAO"), pDataIni, pDataFim, params);
        const double devolucao = Somas(sql, params)[QStringLiteral("DEVOLUCAO")];
        Escreve(titulos, "DEVOLUCAO_CH", devolucao);
        if (titulos.FieldByName(QStringLiteral("TIPO")).AsString() == QLatin1String("CH") &&
            titulos.FieldByName(QStringLiteral("STATUS")).AsString() == QLatin1String("LP")) {
            Escreve(titulos, "DEVOLUCAO", devolucao);
        }
    });
}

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
    QString pagamento = QStringLiteral("SUM((VAL_PAGAMENTO + VAL_ACRESCIMO + VAL_MULTA - VAL_DESCONTO) ");
    if (pBonus) {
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
    pagamento += QStringLiteral(") PAGAMENTO, ");
    CompletaTitulos(pcdsFin, [&](TClientDataSet& titulos) {
        if (titulos.FieldByName(QStringLiteral("TIPO")).AsString() == QLatin1String("CP") &&
            titulos.FieldByName(QStringLiteral("STATUS")).AsString() == QLatin1String("EM") &&
            titulos.FieldByName(QStringLiteral("ENVIADO")).AsInteger() == 1) {
            return;
        }
        TParams params = ChaveTitulo(titulos);
        const QString sql =
            QStringLiteral("SELECT ") + pagamento +
            QStringLiteral("SUM(VAL_FLOOR_PLAN) FLOOR_PLAN, SUM(VAL_HOLD_BACK) HOLD_BACK, SUM(VAL_CONTRIBUICAO) "
                           "CONTRIBUICAO, SUM(VAL_BONUS) BONUS, SUM(VAL_PAGAMENTO) VAL_PAGO, SUM(VAL_MULTA) MULTA, "
                           "SUM(coalesce(VAL_DESCONTO,0)) DESCONTO, SUM(coalesce(VAL_ACRESCIMO,0)) ACRESCIMO FROM "
                           "FIN_TITULO_PAGAMENTO") +
            kDoTitulo + Periodo(QStringLiteral("DTA_PAGAMENTO"), pDataIni, pDataFim, params);
        std::map<QString, double> somas = Somas(sql, params);
        double valor = somas[QStringLiteral("PAGAMENTO")];
        if (titulos.FieldByName(QStringLiteral("TIPO")).AsString() == QLatin1String("CH")) {
            valor -= titulos.FieldByName(QStringLiteral("DEVOLUCAO_CH")).AsFloat();
        }
        titulos.Edit();
        titulos.FieldByName(QStringLiteral("PAGAMENTO")).SetAsFloat(valor);
        for (const char* campo :
             {"VAL_PAGO", "MULTA", "DESCONTO", "ACRESCIMO", "FLOOR_PLAN", "HOLD_BACK", "CONTRIBUICAO", "BONUS"}) {
            titulos.FieldByName(QLatin1String(campo)).SetAsFloat(somas[QLatin1String(campo)]);
        }
        titulos.Post();
    });
}
