/*
 * Runs parameterised SQL on the shared connection and builds the small customer checks on top of
 * it. ConsultaDataSet and InsereLinha are the general read and write helpers, while the
 * postal-code functions share FaixaCEP so that the check and the displayed range agree. The
 * globals dmConexao, dmGeral and Aplicacao are used without a null test, so they must exist before
 * the functions relying on them are called.
 */
#include "modules/customers/uServicosClientes.h"

#include <QStringList>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/DataSetProvider.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"

std::unique_ptr<TClientDataSet> ConsultaDataSet(const QString& sql, const TParams& params) {
    TSQLDataSet consulta;
    consulta.SetSQLConnection(dmConexao->SQLConnection);
    consulta.SetCommandText(sql);
    TDataSetProvider provedor;
    provedor.SetDataSet(&consulta);
    auto linhas = std::make_unique<TClientDataSet>();
    // The rows are loaded into linhas before the query and the provider, both local, are
    // destroyed; the result no longer needs either.
    linhas->SetData(provedor.GetRecords(params, QString()));
    return linhas;
}

void InsereLinha(const QString& tabela, const TValoresSQL& valores) {
    QStringList colunas;
    QStringList marcas;
    // Each parameter name doubles as its column name: NOME and UF give "(NOME, UF) values (:NOME,
    // :UF)". Names and table are joined into the SQL as they are, so they must be the program's
    // own, and at least one value is needed.
    for (int i = 0; i < valores.Params.Count(); ++i) {
        colunas.append(valores.Params[i].Name);
        marcas.append(QLatin1Char(':') + valores.Params[i].Name);
    }
    ExecutaSQL(QStringLiteral("insert into ") + tabela + QStringLiteral(" (") +
                   colunas.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                   marcas.join(QStringLiteral(", ")) + QLatin1Char(')'),
               valores.Params);
}

QString ParametroRevenda(const QString& coluna, const QString& tabela) {
    // Column and table are the program's own names, never typed text.
    return PrimeiroValorSQL(QStringLiteral("select ") + coluna + QStringLiteral(" from ") + tabela +
                                QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                            TValoresSQL()
                                .Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
                                .Inteiro(QStringLiteral("REVENDA"), Aplicacao->Revenda)
                                .Params)
        .toString();
}

namespace {

// The range of a state: first and last code, both 0 when the state has none.
std::pair<qint64, qint64> FaixaCEP(const QString& estado) {
    // Kept in a named variable because the cursor is opened with a pointer to its parameters.
    const TValoresSQL uf = TValoresSQL().Texto(QStringLiteral("UF"), estado);
    auto cursor = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select CEP_INICIAL, CEP_FINAL from GER_ESTADO where UF = :UF"), &uf.Params);
    // The order matters: values are read only once Next has found a row. An unknown state and a
    // null limit both count as no range.
    if (!cursor->Next() || cursor->Value(0).isNull() || cursor->Value(1).isNull()) {
        return {0, 0};
    }
    return {cursor->Value(0).toLongLong(), cursor->Value(1).toLongLong()};
}

}  // namespace

bool ChecaCEP(qint64 pfCep, const QString& pfEstado) {
    const auto [inicial, final] = FaixaCEP(pfEstado);
    if (inicial == 0 && final == 0) {
        return true;
    }
    // Both ends are included: with the range 1000000 to 19999999, code 1310100 passes and 20040002
    // does not.
    return pfCep >= inicial && pfCep <= final;
}

QString FaixaCEPValidos(const QString& pfEstado) {
    const auto [inicial, final] = FaixaCEP(pfEstado);
    // Padding restores the leading zeros lost in the number: 1000000 is shown as 01000000. A state
    // without a range gives "00000000 a 00000000".
    return QString::number(inicial).rightJustified(8, QLatin1Char('0')) + QStringLiteral(" a ") +
           QString::number(final).rightJustified(8, QLatin1Char('0'));
}

bool UsaSMS(int iPfEmpresa, int iPfRevenda) {
    // Just the exact value "S" switches it on; a branch without a parameter row gives false.
    return PrimeiroValorSQL(QStringLiteral("select ENVIAR_MENSAGEM_SMS from CAC_PARAMETRO where EMPRESA = "
                                           ":EMPRESA and REVENDA = :REVENDA"),
                            TValoresSQL()
                                .Inteiro(QStringLiteral("EMPRESA"), iPfEmpresa)
                                .Inteiro(QStringLiteral("REVENDA"), iPfRevenda)
                                .Params)
               .toString() == QLatin1String("S");
}

int VerificaCreditoCliente(int Empresa, int Revenda, int Cliente, TDateTime DataProcessamento,
                           double& dPfTotPrazo, double& dPfTotVencido) {
    // Company and branch come from the arguments, not from the session; Aplicacao supplies just
    // the database kind.
    return dmGeral->VerificaCreditoCliente(Empresa, Revenda, 0, 0, 0, Cliente, 1, QString(), DataProcessamento,
                                           Aplicacao->BancoDados, dPfTotPrazo, dPfTotVencido, QString(), false);
}
