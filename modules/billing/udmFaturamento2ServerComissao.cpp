// The four commission engines: an invoice item, a mechanic's labour from the caller's values, the
// services of a workshop order and the parts one seller sold on it.
#include <map>
#include <optional>

#include "core/context/uAplicacao.h"
#include "modules/billing/uCalculoComissao.h"
#include "modules/billing/udmFaturamento2Server.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

using TValores = std::map<QString, double>;

// Joins an item table to its invoice cover on the six columns that together identify an invoice.
// The text relies on fixed aliases, C for the cover and X for the item table, so each query that
// includes it has to keep them.
const QString kSeisColunas = QStringLiteral(
    "X.EMPRESA = C.EMPRESA and X.REVENDA = C.REVENDA and X.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and "
    "X.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL and X.TIPO_TRANSACAO = C.TIPO_TRANSACAO and X.CONTADOR = C.CONTADOR");

// The values row of an invoice item per item type; every query gives the same named columns.
QString ValoresDoItem(const QString& tipoItem) {
    // Only the first letter decides the branch. An empty type becomes a null character, matches no
    // branch and ends in the exception below.
    const QChar tipo = tipoItem.isEmpty() ? QChar() : tipoItem.at(0);
    QString colunas;
    // The %1 stands for the item table, which each branch fills in; the cover, the join and the
    // filter are the same for all four types.
    QString origem = QStringLiteral(" from FAT_MOVIMENTO_CAPA C join %1 X on (") + kSeisColunas + QLatin1Char(')');
    if (tipo == QLatin1Char('V')) {
        // Vehicle: the purchase value is the entry invoice's total less its discount, and the
        // expected price includes the optionals, so 50000 plus 3000 gives 53000. COMISSAO nets the
        // vehicle's cost lines by the sign of their formula line: lines of 300 marked '+' and 100
        // marked '-' give 200, and a line with another mark counts as 0.
        colunas = QStringLiteral(
            "X.VAL_CUSTO VAL_CUSTO, X.VAL_TOTAL VAL_TOTAL, 0 VAL_CUSTO_REPOSICAO, "
            "coalesce(A.VAL_TOTAL, 0) - coalesce(A.VAL_DESCONTO, 0) VAL_COMPRA, "
            "coalesce(X.VAL_DEVERIA, 0) + coalesce(X.VAL_OPCIONAIS, 0) VAL_DEVERIA, X.VAL_FRETE VAL_FRETE, "
            "X.VAL_SEGURO VAL_SEGURO, X.VAL_DESCONTO VAL_DESCONTO, X.VAL_ICMS VAL_ICMS, X.VAL_PIS VAL_PIS, "
            "X.VAL_COFINS VAL_COFINS, X.VAL_ENCARGOS_FINANCEIROS VAL_ENCARGOS_FINANCEIROS, "
            "(select coalesce(sum(case FL.COMISSAO when '+' then VC.VAL_PRESENTE when '-' then -VC.VAL_PRESENTE "
            "else 0 end), 0) from VEI_VEICULO_CUSTEIO VC join VEI_FORMULA_LINHA FL on (FL.EMPRESA = VC.EMPRESA "
            "and FL.FORMULA = VC.FORMULA and FL.LINHA_FORMULA = VC.LINHA_FORMULA) where VC.EMPRESA = X.EMPRESA "
            "and VC.VEICULO = X.VEICULO) COMISSAO, 0 VAL_DESCONTO_FRANQUIA");
        // The vehicle record holds the key of its entry invoice, and A is that invoice's line for
        // the same vehicle. Both joins are outer so that a vehicle without an entry invoice still
        // yields its row, with a purchase value of 0 through the coalesce calls.
        origem = origem.arg(QStringLiteral("FAT_MOVIMENTO_VEICULO")) +
                 QStringLiteral(
                     " left outer join VEI_VEICULO E on (E.EMPRESA = X.EMPRESA and E.VEICULO = X.VEICULO)"
                     " left outer join FAT_MOVIMENTO_VEICULO A on (A.EMPRESA = E.EMPRESA_NFENTRADA and A.REVENDA = "
                     "E.REVENDA_NFENTRADA and A.NUMERO_NOTA_FISCAL = E.NUMERO_NOTA_NFENTRADA and A.SERIE_NOTA_FISCAL = "
                     "E.SERIE_NOTA_NFENTRADA and A.TIPO_TRANSACAO = E.TIPO_TRANSACAO_NFENTRADA and A.CONTADOR = "
                     "E.CONTADOR_NFENTRADA and A.VEICULO = E.VEICULO)");
    } else if (tipo == QLatin1Char('P')) {
        // Part: the cost is the average cost, with the replacement cost kept apart in its own
        // column. Purchase value and COMISSAO have no source here and are fixed at 0 to keep the
        // column set equal.
        colunas = QStringLiteral(
            "X.VAL_CUSTO_MEDIO VAL_CUSTO, X.VAL_TOTAL_REAL_ITEM VAL_TOTAL, X.VAL_CUSTO_REPOSICAO VAL_CUSTO_REPOSICAO, "
            "0 VAL_COMPRA, X.VAL_DEVERIA VAL_DEVERIA, X.VAL_FRETE VAL_FRETE, X.VAL_SEGURO VAL_SEGURO, "
            "X.VAL_DESCONTO VAL_DESCONTO, X.VAL_ICMS VAL_ICMS, X.VAL_PIS VAL_PIS, X.VAL_COFINS VAL_COFINS, "
            "X.VAL_ENCARGOS_FINANCEIROS VAL_ENCARGOS_FINANCEIROS, 0 COMISSAO, "
            "X.VAL_DESCONTO_FRANQUIA VAL_DESCONTO_FRANQUIA");
        origem = origem.arg(QStringLiteral("FAT_MOVIMENTO_ITEM"));
    } else if (tipo == QLatin1Char('M')) {
        // Labour carries no cost, freight, insurance or financial charges, so these are 0 and a
        // formula that subtracts the cost leaves the total unchanged.
        colunas = QStringLiteral(
            "0 VAL_CUSTO, X.VAL_REAL_TOTAL VAL_TOTAL, 0 VAL_CUSTO_REPOSICAO, 0 VAL_COMPRA, X.VAL_DEVERIA VAL_DEVERIA, "
            "0 VAL_FRETE, 0 VAL_SEGURO, X.VAL_DESCONTO VAL_DESCONTO, X.VAL_ICMS VAL_ICMS, X.VAL_PIS VAL_PIS, "
            "X.VAL_COFINS VAL_COFINS, 0 VAL_ENCARGOS_FINANCEIROS, 0 COMISSAO, "
            "X.VAL_DESCONTO_FRANQUIA VAL_DESCONTO_FRANQUIA");
        origem = origem.arg(QStringLiteral("FAT_MOVIMENTO_SERVICO"));
    } else if (tipo == QLatin1Char('L')) {
        // Free-description line: cost, replacement cost and expected price all repeat the line's
        // total, so total minus cost gives 0. The invoice's financial charges are shared out by
        // the line's weight: a line of 200 on an invoice of 1000 with charges of 50 takes 200 /
        // 1000 * 50 = 10.
        colunas = QStringLiteral(
            "X.VAL_TOTAL_NOTA_ITEM VAL_CUSTO, X.VAL_TOTAL_NOTA_ITEM VAL_TOTAL, X.VAL_TOTAL_NOTA_ITEM "
            "VAL_CUSTO_REPOSICAO, 0 VAL_COMPRA, X.VAL_TOTAL_NOTA_ITEM VAL_DEVERIA, X.VAL_FRETE VAL_FRETE, "
            "X.VAL_SEGURO VAL_SEGURO, X.VAL_DESCONTO VAL_DESCONTO, X.VAL_ICMS VAL_ICMS, X.VAL_PIS VAL_PIS, "
            "X.VAL_COFINS VAL_COFINS, case when coalesce(C.VAL_ENCARGOS_FINANCEIROS, 0) = 0 then 0 else "
            "X.VAL_TOTAL_NOTA_ITEM / coalesce(C.TOT_NOTA_FISCAL, 1) * coalesce(C.VAL_ENCARGOS_FINANCEIROS, 1) end "
            "VAL_ENCARGOS_FINANCEIROS, 0 COMISSAO, 0 VAL_DESCONTO_FRANQUIA");
        origem = origem.arg(QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE"));
    } else {
        throw Exception(QStringLiteral("Tipo de item de comissão inválido: [%1].").arg(tipoItem));
    }
    // The cover is found by its operation number and the item by its order within the table chosen
    // above. The caller has to bind these four parameter names.
    return QStringLiteral("select ") + colunas + origem +
           QStringLiteral(" where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and C.FATOPERACAO = :OPERACAO and "
                          "X.ORDEM = :ORDEM");
}

// Only the first row is used; none when the query finds nothing.
std::optional<TValores> PrimeiraLinha(TSQLConnection& conexao, const QString& sql, const TParams& params) {
    auto cursor = conexao.OpenCursor(sql, &params);
    if (!cursor->Next()) {
        return std::nullopt;
    }
    TValores valores;
    for (int i = 0; i < cursor->ColumnCount(); ++i) {
        // Names are stored in upper case because the lookups use upper-case names, whatever case
        // the database returns.
        valores[cursor->Column(i).Name.toUpper()] = cursor->Value(i).toDouble();
    }
    return valores;
}

// An absent column reads as 0 and raises nothing, so a column alias renamed in a query must be
// renamed in the code maps too.
double Coluna(const TValores& valores, const char* nome) {
    const auto achado = valores.find(QLatin1String(nome));
    return achado == valores.end() ? 0 : achado->second;
}

// The columns each value code reads in the invoice-item engine.
const std::map<QString, const char*>& CamposDoItem() {
    // VLD and PRP both read the expected price. The columns named here must be given by each
    // branch of ValoresDoItem.
    static const std::map<QString, const char*> campos = {
        {QStringLiteral("CMT"), "VAL_CUSTO"},      {QStringLiteral("CTR"), "VAL_CUSTO_REPOSICAO"},
        {QStringLiteral("VLB"), "VAL_TOTAL"},      {QStringLiteral("VLD"), "VAL_DEVERIA"},
        {QStringLiteral("VLC"), "VAL_COMPRA"},     {QStringLiteral("PRP"), "VAL_DEVERIA"},
        {QStringLiteral("FRT"), "VAL_FRETE"},      {QStringLiteral("SEG"), "VAL_SEGURO"},
        {QStringLiteral("DSC"), "VAL_DESCONTO"},   {QStringLiteral("ICM"), "VAL_ICMS"},
        {QStringLiteral("PIS"), "VAL_PIS"},        {QStringLiteral("COF"), "VAL_COFINS"},
        {QStringLiteral("ENC"), "VAL_ENCARGOS_FINANCEIROS"},
        {QStringLiteral("COM"), "COMISSAO"},       {QStringLiteral("FRA"), "VAL_DESCONTO_FRANQUIA"}};
    return campos;
}

// The workshop engines read the order's total for every price code.
const std::map<QString, const char*>& CamposDaOS() {
    // Cost, freight, tax and charge codes are left out and therefore count as 0 in a workshop
    // formula. COM is listed, but both workshop queries return COMISSAO as 0.
    static const std::map<QString, const char*> campos = {
        {QStringLiteral("VLB"), "VAL_TOTAL"},    {QStringLiteral("VLD"), "VAL_TOTAL"},
        {QStringLiteral("VLC"), "VAL_TOTAL"},    {QStringLiteral("PRP"), "VAL_TOTAL"},
        {QStringLiteral("DSC"), "VAL_DESCONTO"}, {QStringLiteral("COM"), "COMISSAO"},
        {QStringLiteral("FRA"), "VAL_DESCONTO_FRANQUIA"}};
    return campos;
}

// Builds the callback through which the calculator asks for the value of a code; an unknown code
// gives 0. The values are moved into the callback, but the map is held by reference and has to
// outlive it, as the static maps here do.
TCalculoComissao::TValorDoCampo PelaColuna(TValores valores, const std::map<QString, const char*>& campos) {
    return [valores = std::move(valores), &campos](const QString& campo) {
        const auto achado = campos.find(campo);
        return achado == campos.end() ? 0.0 : Coluna(valores, achado->second);
    };
}

// Each argument falls back on its own: company 3 with branch 0 means company 3 and the session's
// branch.
TParams EmpresaRevenda(int empresa, int revenda) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa ? empresa : Aplicacao->Empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda ? revenda : Aplicacao->Revenda);
    return params;
}

// Shared path of the three engines that read the database: fetch the row, wrap it as a callback,
// run the formula. The parameters must include EMPRESA and REVENDA, which are read back below so
// that the formula runs for the same company and branch as the query.
double CalculaSobreLinha(TSQLConnection& conexao, int formula, const QString& sql, const TParams& params,
                         const std::map<QString, const char*>& campos) {
    std::optional<TValores> valores = PrimeiraLinha(conexao, sql, params);
    // Without a row the commission is 0 and the formula is not run at all, even if it has constant
    // terms.
    if (!valores) {
        return 0;
    }
    TCalculoComissao calculo(conexao, params.ParamByName(QStringLiteral("EMPRESA")).AsInteger(),
                             params.ParamByName(QStringLiteral("REVENDA")).AsInteger(),
                             PelaColuna(std::move(*valores), campos));
    return calculo.Calcula(formula);
}

}  // namespace

double TdmFaturamento2Server::CalculoDaComissao(int PFormula, double, int POperacao, int POrdem,
                                                const QString& PTipoItem, int PEmpresa, int PRevenda) {
    TParams params = EmpresaRevenda(PEmpresa, PRevenda);
    params.CreateParam(ftLargeint, QStringLiteral("OPERACAO")).SetAsInteger(POperacao);
    params.CreateParam(ftInteger, QStringLiteral("ORDEM")).SetAsInteger(POrdem);
    // The query text is built before anything is opened, so an invalid item type raises without
    // touching the database.
    return CalculaSobreLinha(Conexao(), PFormula, ValoresDoItem(PTipoItem), params, CamposDoItem());
}

double TdmFaturamento2Server::CalculoDaComissaoMec(int PFormula, double, double PValServico, double PValDesconto,
                                                   double PHoraFaturada, double PHoraTrabalhada,
                                                   double PValorFranquia, const QString& PFormaComissao) {
    // T bills the hours worked and F the hours invoiced. Another value gives 0 hours, hence a
    // total of 0, but the formula still runs with the discount and the deductible.
    const double horas = PFormaComissao == QLatin1String("T")   ? PHoraTrabalhada
                         : PFormaComissao == QLatin1String("F") ? PHoraFaturada
                                                                 : 0;
    // The service value is a rate per hour: 80 with 1.5 hours gives a total of 120. The discount
    // is not taken off here; a formula reaches it through DSC.
    const TValores valores = {{QStringLiteral("VAL_TOTAL"), PValServico * horas},
                              {QStringLiteral("VAL_DESCONTO"), PValDesconto},
                              {QStringLiteral("VAL_DESCONTO_FRANQUIA"), PValorFranquia}};
    static const std::map<QString, const char*> campos = {
        {QStringLiteral("VLB"), "VAL_TOTAL"},    {QStringLiteral("VLD"), "VAL_TOTAL"},
        {QStringLiteral("VLC"), "VAL_TOTAL"},    {QStringLiteral("PRP"), "VAL_TOTAL"},
        {QStringLiteral("DSC"), "VAL_DESCONTO"}, {QStringLiteral("FRA"), "VAL_DESCONTO_FRANQUIA"}};
    // This engine has no company or branch argument, so the formula is always the session's.
    TCalculoComissao calculo(Conexao(), Aplicacao->Empresa, Aplicacao->Revenda, PelaColuna(valores, campos));
    return calculo.Calcula(PFormula);
}

double TdmFaturamento2Server::CalculoDaComissaoHonda(int PFormula, double, int PNroOS, int PEmpresa, int PRevenda) {
    TParams params = EmpresaRevenda(PEmpresa, PRevenda);
    params.CreateParam(ftLargeint, QStringLiteral("NROOS")).SetAsInteger(PNroOS);
    // The total is unit value times quantity, 100 times 2 giving 200, before the discount, which
    // stays in its own column for the formula to use.
    return CalculaSobreLinha(
        Conexao(), PFormula,
        QStringLiteral("select S.VAL_SERVICO * S.QUANTIDADE VAL_TOTAL, S.VAL_DESCONTO VAL_DESCONTO, "
                       "S.VAL_DESCONTO_FRANQUIA VAL_DESCONTO_FRANQUIA, 0 COMISSAO from OFI_ORDEM_SERVICO OS join "
                       "OFI_SERVICO_OS S on (S.EMPRESA = OS.EMPRESA and S.REVENDA = OS.REVENDA and S.NRO_OS = "
                       "OS.NRO_OS) where OS.EMPRESA = :EMPRESA and OS.REVENDA = :REVENDA and OS.NRO_OS = :NROOS"),
        params, CamposDaOS());
}

double TdmFaturamento2Server::CalculoDaComissaoPelsor(int PFormula, double, int PNroOS, int PVendedor, int POrdem,
                                                      int PNroSolicitacao, int PEmpresa, int PRevenda) {
    TParams params = EmpresaRevenda(PEmpresa, PRevenda);
    params.CreateParam(ftLargeint, QStringLiteral("NROOS")).SetAsInteger(PNroOS);
    params.CreateParam(ftInteger, QStringLiteral("VENDEDOR")).SetAsInteger(PVendedor);
    // The order argument is matched against the entry number within the request, unlike the
    // invoice-item engine, where it is the item's order on the invoice.
    params.CreateParam(ftInteger, QStringLiteral("NROLANCAMENTO")).SetAsInteger(POrdem);
    params.CreateParam(ftInteger, QStringLiteral("NROSOLICITACAO")).SetAsInteger(PNroSolicitacao);
    // Returned units earn nothing: 5 sold with 2 returned at 10 each give a total of 30. A part
    // returned in full is filtered out by the last condition, as is one whose returned quantity is
    // null, and with no row left the commission is 0.
    return CalculaSobreLinha(
        Conexao(), PFormula,
        QStringLiteral("select OPO.VAL_UNITARIO * (OPO.QUANTIDADE - OPO.QTD_DEVOLVIDA) VAL_TOTAL, OPO.VAL_DESCONTO "
                       "VAL_DESCONTO, OPO.VAL_DESCONTO_FRANQUIA VAL_DESCONTO_FRANQUIA, 0 COMISSAO from "
                       "OFI_ORDEM_SERVICO OS join OFI_PECA_OS OPO on (OPO.EMPRESA = OS.EMPRESA and OPO.REVENDA = "
                       "OS.REVENDA and OPO.NRO_OS = OS.NRO_OS) where OS.EMPRESA = :EMPRESA and OS.REVENDA = "
                       ":REVENDA and OS.NRO_OS = :NROOS and OPO.VENDEDOR = :VENDEDOR and OPO.NRO_LANCAMENTO_SOL = "
                       ":NROLANCAMENTO and OPO.NRO_SOLICITACAO = :NROSOLICITACAO and (OPO.QUANTIDADE - "
                       "OPO.QTD_DEVOLVIDA) > 0"),
        params, CamposDaOS());
}
