// Fiscal look-ups and the invoice totals of the general-functions server module. Every value is
// bound with its column's type: a text argument that should be a number and is not one matches
// no row instead of changing the statement.

#include <QHash>
#include <QVariant>

#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"

namespace {

// The first letter of the type chooses the customer's rate column; any other letter has none.
QString ColunaAliquotaIR(const QString& tipo) {
    // Column names cannot be bound as values, so they come from this fixed table and the argument
    // only picks one of them.
    static const QHash<QChar, QString> kColunas = {
        {QLatin1Char('A'), QStringLiteral("PCT_IR_ACESSORIO")},
        {QLatin1Char('C'), QStringLiteral("PCT_IR_COMBUSTIVEL")},
        {QLatin1Char('L'), QStringLiteral("PCT_IR_LUBRIFICANTES")},
        {QLatin1Char('O'), QStringLiteral("PCT_IR_OUTROS")},
        {QLatin1Char('P'), QStringLiteral("PCT_IR_PECA")},
        {QLatin1Char('S'), QStringLiteral("PCT_IR_SERVICO")},
        {QLatin1Char('V'), QStringLiteral("PCT_IR_VEICULO")},
    };
    const QString coluna = tipo.isEmpty() ? QString() : kColunas.value(tipo.at(0));
    // Without a column the select reads the constant 0, and a null rate also reads as 0.
    // BuscaAliquotaIR takes 0 as no rate of the customer's own and moves on to the branch's rate.
    return coluna.isEmpty() ? QStringLiteral("0") : QStringLiteral("COALESCE(") + coluna + QStringLiteral(", 0)");
}

// A state without a row, or with a flag other than "S", gives false. The column name is joined
// into the statement, so callers must pass a fixed name.
bool FlagDoEstado(const QString& coluna, const QString& uf) {
    return PrimeiroValorSQL(QStringLiteral("select ") + coluna + QStringLiteral(" from GER_ESTADO where UF = :UF"),
                            TValoresSQL().Texto(QStringLiteral("UF"), uf).Params)
               .toString() == QLatin1String("S");
}

// The values of the six-column invoice key.
TValoresSQL ChaveNota(int empresa, int revenda, int numero, const QString& serie, const QString& transacao,
                      int contador) {
    TValoresSQL valores;
    // These names must match the placeholders of kCondicaoNota and of the longer joins in
    // BuscaOrigem.
    valores.Inteiro(QStringLiteral("EMPRESA"), empresa)
        .Inteiro(QStringLiteral("REVENDA"), revenda)
        .Inteiro(QStringLiteral("NUMERO"), numero)
        .Texto(QStringLiteral("SERIE"), serie)
        .Texto(QStringLiteral("TRANSACAO"), transacao)
        .Inteiro(QStringLiteral("CONTADOR"), contador);
    return valores;
}

// The columns carry no alias, so this fits statements over a single table that has all six. It
// begins with a space because it is appended straight after a table name.
const QString kCondicaoNota = QStringLiteral(
    " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO"
    " and SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TRANSACAO and CONTADOR = :CONTADOR");

// Only the presence of a row matters: the constant 1 comes back as a valid value, and no row as an
// invalid one.
bool NotaTemLinhas(const QString& tabela, const TValoresSQL& chave) {
    return PrimeiroValorSQL(QStringLiteral("select 1 from ") + tabela + kCondicaoNota, chave.Params).isValid();
}

// The brand's buy-back table, when the brand has one.
QString TabelaRecompra(const TValoresSQL& chave) {
    const QString marca = Aplicacao->Marca();
    if (marca == QLatin1String("CUMI")) {
        const QString processo =
            PrimeiroValorSQL(QStringLiteral("select PROCESSO_CUMMINS from FAT_MOVIMENTO_CAPA") + kCondicaoNota,
                             chave.Params)
                .toString();
        // Process "C" has a table of its own; any other value, including a capa that is not found,
        // uses CUM_PARTNET.
        return processo == QLatin1String("C") ? QStringLiteral("CUM_VODIDA_PEDIDO_ITENS") : QStringLiteral("CUM_PARTNET");
    }
    if (marca == QLatin1String("MBB")) {
        return QStringLiteral("MBB_RECOMPRA");
    }
    if (marca == QLatin1String("GM")) {
        return QStringLiteral("GMC_RECOMPRA");
    }
    // The empty name tells BuscaOrigem to skip the buy-back test.
    return QString();
}

}  // namespace

// Tells whether the IPI rule for this transaction and tax code applies to the customer. The
// customer is not part of the query but is compared afterwards with the row found.
bool TdmFuncoesGeraisServer::EnquadramentoIPI(int pEmpresa, int pRevenda, const QString& pTipoTransacao,
                                              int pCodigo_tribut, int pCodCliente) {
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral(" select CST_IPI, CLIENTE, ENQUADRAMENTO_IPI   from FAT_ENQUADRAMENTO_IPI   where EMPRESA = "
                       ":EMPRESA    and REVENDA = :REVENDA    and TIPO_TRANSACAO = :TRANSACAO    and "
                       "CODIGO_TRIBUTACAO = :CODIGO"),
        TValoresSQL()
            .Inteiro(QStringLiteral("EMPRESA"), pEmpresa)
            .Inteiro(QStringLiteral("REVENDA"), pRevenda)
            .Texto(QStringLiteral("TRANSACAO"), pTipoTransacao)
            .Inteiro(QStringLiteral("CODIGO"), pCodigo_tribut)
            .Params);
    if (linha.isEmpty()) {
        return false;
    }
    const int cliente = linha.at(1).toInt();
    // A rule without a customer, null or zero, holds for everyone; a rule with a positive code
    // holds only for that customer.
    return cliente <= 0 || cliente == pCodCliente;
}

namespace {

// The CST row of the reference table for the line; a person type "O" without rows of its own
// falls back to the "F" rows.
QVariantList LinhaCST(const QString& colunas, const QString& tabela, const QString& sufixo, const QString& empresa,
                      const QString& revenda, const QString& transacao, const QString& cfop, const QString& pessoa,
                      const QString& comSemValor, const QString& posicao, const QString& comSemBase) {
    // The suffix completes the names of the two COM_SEM columns, so one statement serves both the
    // IPI and the PIS/COFINS table. The fiscal position is matched against a range, not for
    // equality.
    const QString sql = QStringLiteral("select ") + colunas + QStringLiteral(" from ") + tabela +
                        QStringLiteral(
                            " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TIPO_TRANSACAO = :TRANSACAO"
                            " and CODFISCAL_OPERACAO = :CFOP and PESSOA_FISICA_JURIDICA = :PESSOA"
                            " and COM_SEM_VALOR_") +
                        sufixo + QStringLiteral(" = :VALOR and COM_SEM_BASE_") + sufixo +
                        QStringLiteral(" = :BASE and :POSICAO between POSICAO_FISCAL1 AND POSICAO_FISCAL2");
    // The same statement runs for each person type tried, and only :PESSOA changes. A blank fiscal
    // position is bound as 0, so the range test still compares a number.
    auto consulta = [&](const QString& tipoPessoa) {
        return PrimeiraLinhaSQL(sql, TValoresSQL()
                                         .InteiroDoTexto(QStringLiteral("EMPRESA"), empresa)
                                         .InteiroDoTexto(QStringLiteral("REVENDA"), revenda)
                                         .Texto(QStringLiteral("TRANSACAO"), transacao)
                                         .InteiroDoTexto(QStringLiteral("CFOP"), cfop)
                                         .Texto(QStringLiteral("PESSOA"), tipoPessoa)
                                         .Texto(QStringLiteral("VALOR"), comSemValor)
                                         .Texto(QStringLiteral("BASE"), comSemBase)
                                         .InteiroDoTexto(QStringLiteral("POSICAO"),
                                                         posicao.trimmed().isEmpty() ? QStringLiteral("0") : posicao)
                                         .Params);
    };
    QVariantList linha = consulta(pessoa);
    // Only "O" gets this second try; for other person types an empty result is final.
    if (linha.isEmpty() && pessoa == QLatin1String("O")) {
        linha = consulta(QStringLiteral("F"));
    }
    return linha;
}

// A one-digit CST gets its leading zero.
QString CST(const QVariantList& linha) {
    // "1" becomes "01", "50" stays as it is, and a missing row gives an empty string with no zero
    // added.
    const QString cst = linha.isEmpty() ? QString() : linha.at(0).toString();
    return cst.size() == 1 ? QStringLiteral("0") + cst : cst;
}

}  // namespace

QString TdmFuncoesGeraisServer::RetornaCSTIPI(const QString& PEmpresa, const QString& PRevenda,
                                              const QString& PTipoTransacao, const QString& PCFOP,
                                              const QString& PPessoaFisicaJurica, const QString& PComSemValorIPI,
                                              const QString& PPosicaoFiscal, const QString& PComSemBaseIPI) {
    // The reason for the person fallback and the padding lies in the two helpers; here only the
    // table, column and suffix for IPI are chosen.
    return CST(LinhaCST(QStringLiteral("CST_IPI"), QStringLiteral("FAT_CST_IPI"), QStringLiteral("IPI"), PEmpresa,
                        PRevenda, PTipoTransacao, PCFOP, PPessoaFisicaJurica, PComSemValorIPI, PPosicaoFiscal,
                        PComSemBaseIPI));
}

QString TdmFuncoesGeraisServer::RetornaCSTPisCofins(const QString& PEmpresa, const QString& PRevenda,
                                                    const QString& PTipoTransacao, const QString& PCFOP,
                                                    const QString& PPessoaFisicaJurica,
                                                    const QString& PComSemValorPisCofins,
                                                    const QString& PPosicaoFiscal, QString& sPfNatOperacaoCred,
                                                    const QString& PComSemBasePisCofins, QString& sPfNAT_REC) {
    // The CST must stay the first column because CST() reads position 0; the two natures follow at
    // positions 1 and 2.
    const QVariantList linha =
        LinhaCST(QStringLiteral("CST_PIS_COFINS, NAT_REC, NAT_BC_CRED"), QStringLiteral("FAT_CST_PIS_COFINS"),
                 QStringLiteral("PIS_COFINS"), PEmpresa, PRevenda, PTipoTransacao, PCFOP, PPessoaFisicaJurica,
                 PComSemValorPisCofins, PPosicaoFiscal, PComSemBasePisCofins);
    // Both outputs are cleared when no row is found, so nothing from an earlier line is left in
    // them.
    sPfNAT_REC = linha.isEmpty() ? QString() : linha.at(1).toString();
    sPfNatOperacaoCred = linha.isEmpty() ? QString() : linha.at(2).toString();
    return CST(linha);
}

// Returns a percentage and tries the sources from the most specific to the most general: the
// customer's own rate for the type, then the branch's rate for parts or for services. The session
// supplies the branch, not an argument.
double TdmFuncoesGeraisServer::BuscaAliquotaIR(int PCliente, const QString& PTipo) {
    const QVariantList cliente = PrimeiraLinhaSQL(
        QStringLiteral("select ") + ColunaAliquotaIR(PTipo) +
            QStringLiteral(" PCT_IR, RETER_IR from FAT_CLIENTE where CLIENTE = :CLIENTE"),
        TValoresSQL().Inteiro(QStringLiteral("CLIENTE"), PCliente).Params);
    // The customer's rate needs RETER_IR "S" and a value other than zero. With 1.2 and "S" the
    // answer is 1.2; with 0 or any other flag the branch's rate decides.
    if (!cliente.isEmpty() && cliente.at(1).toString() == QLatin1String("S") && cliente.at(0).toDouble() != 0) {
        return cliente.at(0).toDouble();
    }
    const TValoresSQL sessao = TValoresSQL().Sessao();
    // Every type other than exactly "S" shares the branch's parts rate, although ColunaAliquotaIR
    // tells several categories apart for the customer.
    if (PTipo != QLatin1String("S")) {
        return PrimeiroValorSQL(
                   QStringLiteral("select PCT_IR_PECAS from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                   sessao.Params)
            .toDouble();
    }
    // ENDERECO_MALA = 1 takes the state of the delivery address, otherwise that of the billing
    // address. A customer without a row in FAT_PESSOA_JURIDICA gives no result and so does not
    // count as a public body.
    const QVariantList publico = PrimeiraLinhaSQL(
        QStringLiteral("select PJ.EH_ORGAO_PUBLICO, CASE WHEN C.ENDERECO_MALA = 1 THEN C.UF_ENTREGA ELSE "
                       "C.UF_COBRANCA END UF from FAT_CLIENTE C, FAT_PESSOA_JURIDICA PJ where PJ.CLIENTE = C.CLIENTE "
                       "and C.CLIENTE = :CLIENTE"),
        TValoresSQL().Inteiro(QStringLiteral("CLIENTE"), PCliente).Params);
    // The government rate needs both a public body and a state other than the branch's own; a
    // public body in the same state gets the ordinary PCT_IR.
    const bool orgaoPublico = !publico.isEmpty() && publico.at(1).toString() != Aplicacao->UFRevenda &&
                              publico.at(0).toString() == QLatin1String("S");
    return PrimeiroValorSQL(QStringLiteral("select ") +
                                (orgaoPublico ? QStringLiteral("PCT_IR_SERVICOS_GOVERNO") : QStringLiteral("PCT_IR")) +
                                QStringLiteral(" from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                            sessao.Params)
        .toDouble();
}

// The rate depends on the operation code and the state of delivery. An unknown customer, or a pair
// of code and state without a row, gives 0.
double TdmFuncoesGeraisServer::RetornaAliqFCPST(int pEmpresa, int pRevenda, int pCodCFO, int pCodCliente,
                                                const QString& pUFRevenda) {
    const QVariantList cliente =
        PrimeiraLinhaSQL(QStringLiteral("Select UF_ENTREGA, COALESCE(CATEGORIA, 0) CATEGORIA   from FAT_CLIENTE  "
                                        "where CLIENTE = :CLIENTE"),
                         TValoresSQL().Inteiro(QStringLiteral("CLIENTE"), pCodCliente).Params);
    if (cliente.isEmpty()) {
        return 0;
    }
    // Trimmed so that a state of blanks counts as missing and the branch's state takes its place.
    const QString entrega = cliente.at(0).toString().trimmed();
    return PrimeiroValorSQL(QStringLiteral("Select ALIQ_FCP_ST    from FAT_CFOP_UF  where EMPRESA = :EMPRESA   and "
                                           "REVENDA = :REVENDA   and CODFISCAL_OPERACAO = :CFOP   and UF = :UF"),
                            TValoresSQL()
                                .Inteiro(QStringLiteral("EMPRESA"), pEmpresa)
                                .Inteiro(QStringLiteral("REVENDA"), pRevenda)
                                .Inteiro(QStringLiteral("CFOP"), pCodCFO)
                                .Texto(QStringLiteral("UF"), entrega.isEmpty() ? pUFRevenda : entrega)
                                .Params)
        .toDouble();
}

// Settles the destination state first, then reads the reference row for that state, the NCM and
// the customer's category. An unknown customer leaves all four outputs as they came in. After that
// point the bases start from zero, while the percentages keep the caller's values unless the row
// supplies them.
void TdmFuncoesGeraisServer::RetornaBasePisCofinsRefNCM(int Empresa, int Revenda, const QString& UF,
                                                        const QString& TipoTransacao, int Cliente, int Tributacao,
                                                        const QString&, const QString& UFForaMunicipio,
                                                        const QString& NCM, int PIndicadorPresenca,
                                                        double& PBasePISRefNCM, double& PBaseCOFINSRefNCM,
                                                        double& PPctPisRefNCM, double& PPctCofinsRefNCM) {
    // Kept constant and reused: the first query binds just these two, and the last one starts from
    // a copy.
    const TValoresSQL empresaRevenda =
        TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), Empresa).Inteiro(QStringLiteral("REVENDA"), Revenda);
    const bool partilha =
        PrimeiroValorSQL(QStringLiteral("select USAR_PER_ACRESCIMO_PARTILHA from GER_REVENDA where EMPRESA = :EMPRESA "
                                        "and REVENDA = :REVENDA"),
                         empresaRevenda.Params)
            .toString() == QLatin1String("S");
    const QString tipo =
        PrimeiroValorSQL(QStringLiteral("select TIPO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :TRANSACAO"),
                         TValoresSQL().Texto(QStringLiteral("TRANSACAO"), TipoTransacao).Params)
            .toString();
    // Only the first letter counts, and a transaction without a type is treated as "S".
    const QString k = tipo.isEmpty() ? QStringLiteral("S") : tipo.left(1);
    const QVariantList cliente = PrimeiraLinhaSQL(
        QStringLiteral("select CASE WHEN ENDERECO_MALA = 1 THEN UF_ENTREGA ELSE UF_COBRANCA END UF, "
                       "COALESCE(CATEGORIA, 0) from FAT_CLIENTE where CLIENTE = :CLIENTE"),
        TValoresSQL().Inteiro(QStringLiteral("CLIENTE"), Cliente).Params);
    if (cliente.isEmpty()) {
        return;
    }
    QString destino = cliente.at(0).toString().trimmed();
    // The destination is settled in steps, each overriding the one before: the customer's state,
    // UF when that is blank, UFForaMunicipio when given, and last the sharing rule. Changing the
    // order changes which state wins.
    if (destino.isEmpty()) {
        destino = UF;
    }
    if (!UFForaMunicipio.trimmed().isEmpty()) {
        destino = UFForaMunicipio;
    }
    // With sharing on and presence 0 or 1, the sale is treated as made in UF; a type "E" with
    // presence 0 is excepted. For UF "SP" and a customer in "RJ", presence 1 gives "SP", while
    // presence 2 keeps "RJ".
    if (!(PIndicadorPresenca == 0 && k == QLatin1String("E")) && destino != UF &&
        (PIndicadorPresenca == 1 || PIndicadorPresenca == 0) && partilha) {
        destino = UF;
    }
    // Zeroed before the checks below, so a missing state, NCM or reference row returns bases of 0.
    PBasePISRefNCM = 0;
    PBaseCOFINSRefNCM = 0;
    if (destino.trimmed().isEmpty() || NCM.trimmed().isEmpty()) {
        return;
    }
    // A copy, to which the remaining keys of the search are added.
    TValoresSQL valores = empresaRevenda;
    valores.InteiroDoTexto(QStringLiteral("NCM"), NCM)
        .Texto(QStringLiteral("TRANSACAO"), TipoTransacao)
        .Texto(QStringLiteral("UF"), destino)
        .Inteiro(QStringLiteral("CATEGORIA"), cliente.at(1).toLongLong())
        .Inteiro(QStringLiteral("TRIBUTACAO"), Tributacao);
    const QVariantList ref = PrimeiraLinhaSQL(
        QStringLiteral("SELECT PCT_BASE_PIS, PCT_BASE_COFINS, PCT_PIS, PCT_COFINS FROM FAT_REF_NCM_COD_TRIB WHERE "
                       "EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND :NCM between NCM_INICIAL  AND NCM_FINAL "
                       " AND TIPO_TRANSACAO = :TRANSACAO AND UF = :UF AND CATEGORIA = :CATEGORIA AND "
                       "COD_TRIBUTACAO_ORI = :TRIBUTACAO"),
        valores.Params);
    if (ref.isEmpty()) {
        return;
    }
    // The order of the pointers must follow the columns of the select, since both are walked with
    // the same index.
    double* saidas[] = {&PBasePISRefNCM, &PBaseCOFINSRefNCM, &PPctPisRefNCM, &PPctCofinsRefNCM};
    for (int i = 0; i < 4; ++i) {
        // A null column is skipped rather than read as 0, so a percentage left blank in the table
        // keeps the value the caller passed in.
        if (!ref.at(i).isNull()) {
            *saidas[i] = ref.at(i).toDouble();
        }
    }
}

// Answers 1 both for a null INDTOT, through the COALESCE, and for an operation code without a row,
// through the test on the result.
int TdmFuncoesGeraisServer::RetornaIndTotCFOP(int pEmpresa, int pRevenda, int pCFOP) {
    const QVariant indicador = PrimeiroValorSQL(
        QStringLiteral("select  COALESCE(INDTOT,1) INDTOT   from FAT_CODFISCAL_OPERACAO  where EMPRESA = :EMPRESA   "
                       "and REVENDA = :REVENDA   and CODFISCAL_OPERACAO = :CFOP"),
        TValoresSQL()
            .Inteiro(QStringLiteral("EMPRESA"), pEmpresa)
            .Inteiro(QStringLiteral("REVENDA"), pRevenda)
            .Inteiro(QStringLiteral("CFOP"), pCFOP)
            .Params);
    return indicador.isValid() ? indicador.toInt() : 1;
}

bool TdmFuncoesGeraisServer::RetornaICMSSTPelaDIFAL(const QString& pUFCliente) {
    return FlagDoEstado(QStringLiteral("ICMSST_PELA_DIFAL"), pUFCliente);
}

bool TdmFuncoesGeraisServer::RetornaFCPCompoeICMSSTDIFAL(const QString& pUFCliente) {
    return FlagDoEstado(QStringLiteral("FCP_COMPOE_ICMSST_DIFAL"), pUFCliente);
}

// Both flags of the state are needed; the second is not queried when the first is off.
bool TdmFuncoesGeraisServer::CalculaStVeiculoNovoPorDIFAL(const QString& pUFCliente) {
    return FlagDoEstado(QStringLiteral("ICMSST_PELA_DIFAL"), pUFCliente) &&
           FlagDoEstado(QStringLiteral("ICMSST_DIFAL_VEI_NOVO"), pUFCliente);
}

// Works out the origin letter through a chain of tests in which the first match wins: buy-back
// "A", free description lines "L", then the origin of the contact behind the invoice, refined by
// the kinds of line the invoice has. Reordering the tests would change the answer for invoices
// that match more than one.
QString TdmFuncoesGeraisServer::BuscaOrigem(int PEmpresa, int PRevenda, int PNumeroNota, int PContador,
                                            const QString& PSerieNota, const QString& PTipoTransacao) {
    const TValoresSQL chave = ChaveNota(PEmpresa, PRevenda, PNumeroNota, PSerieNota, PTipoTransacao, PContador);
    const QString recompra = TabelaRecompra(chave);
    // The join demands an item line of this invoice as well as a buy-back row that names the
    // invoice as its outgoing one.
    if (!recompra.isEmpty() &&
        PrimeiroValorSQL(QStringLiteral("select 1 from FAT_MOVIMENTO_ITEM FMI, ") + recompra +
                             QStringLiteral(" R where R.EMPRESA = FMI.EMPRESA and R.REVENDA = FMI.REVENDA"
                                            " and R.NUMERO_NOTA_SAIDA = FMI.NUMERO_NOTA_FISCAL"
                                            " and R.SERIE_NOTA_SAIDA = FMI.SERIE_NOTA_FISCAL"
                                            " and R.TIPO_TRANSACAO_SAIDA = FMI.TIPO_TRANSACAO"
                                            " and R.CONTADOR_SAIDA = FMI.CONTADOR and FMI.EMPRESA = :EMPRESA"
                                            " and FMI.REVENDA = :REVENDA and FMI.NUMERO_NOTA_FISCAL = :NUMERO"
                                            " and FMI.SERIE_NOTA_FISCAL = :SERIE and FMI.TIPO_TRANSACAO = :TRANSACAO"
                                            " and FMI.CONTADOR = :CONTADOR"),
                         chave.Params)
            .isValid()) {
        return QStringLiteral("A");
    }
    if (NotaTemLinhas(QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE"), chave)) {
        return QStringLiteral("L");
    }
    const QVariant origem = PrimeiroValorSQL(
        QStringLiteral("select CC.ORIGEM from FAT_MOVIMENTO_CAPA FMC, CAC_CONTATO CC where CC.EMPRESA = FMC.EMPRESA "
                       "and CC.REVENDA = FMC.REVENDA and CC.CONTATO = FMC.CONTATO and FMC.EMPRESA = :EMPRESA and "
                       "FMC.REVENDA = :REVENDA and FMC.NUMERO_NOTA_FISCAL = :NUMERO and FMC.SERIE_NOTA_FISCAL = "
                       ":SERIE and FMC.TIPO_TRANSACAO = :TRANSACAO and FMC.CONTADOR = :CONTADOR"),
        chave.Params);
    // An invoice with no contact to join to counts as parts.
    if (!origem.isValid()) {
        return QStringLiteral("P");
    }
    const QString letra = origem.toString();
    // For "E" the lines decide: item lines give "P", otherwise vehicle lines give "V", and with
    // neither the "E" stays. An invoice with both kinds gives "P" because items are tested first.
    if (letra == QLatin1String("E")) {
        if (NotaTemLinhas(QStringLiteral("FAT_MOVIMENTO_ITEM"), chave)) {
            return QStringLiteral("P");
        }
        return NotaTemLinhas(QStringLiteral("FAT_MOVIMENTO_VEICULO"), chave) ? QStringLiteral("V") : QStringLiteral("E");
    }
    // A workshop origin becomes "S" as soon as the invoice has a service line, even if it has
    // parts too.
    if (letra == QLatin1String("O")) {
        return NotaTemLinhas(QStringLiteral("FAT_MOVIMENTO_SERVICO"), chave) ? QStringLiteral("S") : QStringLiteral("O");
    }
    // The first letter is tested but the whole text is returned, so an origin longer than one
    // letter passes unshortened. An empty origin yields a null character, matches none of the
    // three and ends as "P".
    const QChar primeira = letra.isEmpty() ? QChar() : letra.at(0);
    if (primeira != QLatin1Char('O') && primeira != QLatin1Char('P') && primeira != QLatin1Char('V')) {
        return QStringLiteral("P");
    }
    return letra;
}

// Follows the six NFENTRADA columns of the vehicle to the invoice it came in with and returns its
// cost there. A vehicle without such an invoice gives 0.
double TdmFuncoesGeraisServer::BuscaValorCompraVeicUsado(const QString& pEmpresa, const QString& pVeiculo) {
    return PrimeiroValorSQL(
               QStringLiteral("select FMV.VAL_CUSTO from VEI_VEICULO VV, FAT_MOVIMENTO_VEICULO FMV where "
                              "FMV.EMPRESA = VV.EMPRESA_NFENTRADA and FMV.REVENDA = VV.REVENDA_NFENTRADA and "
                              "FMV.NUMERO_NOTA_FISCAL = VV.NUMERO_NOTA_NFENTRADA and FMV.SERIE_NOTA_FISCAL = "
                              "VV.SERIE_NOTA_NFENTRADA and FMV.TIPO_TRANSACAO = VV.TIPO_TRANSACAO_NFENTRADA and "
                              "FMV.CONTADOR = VV.CONTADOR_NFENTRADA and VV.EMPRESA = :EMPRESA and VV.VEICULO = :VEICULO"),
               TValoresSQL()
                   .InteiroDoTexto(QStringLiteral("EMPRESA"), pEmpresa)
                   .Texto(QStringLiteral("VEICULO"), pVeiculo)
                   .Params)
        .toDouble();
}

// Sums and writes counter 0 of the invoice, whatever counter the header given carries.
void TdmFuncoesGeraisServer::TotalizaNF(TDataPacket& cdsPCapa) {
    // The header packet is opened only to read the key; the totals go straight to the database.
    TClientDataSet capa(this);
    capa.SetData(cdsPCapa);
    capa.Open();
    TValoresSQL chave = ChaveNota(capa.FieldByName(QStringLiteral("EMPRESA")).AsInteger(),
                                  capa.FieldByName(QStringLiteral("REVENDA")).AsInteger(),
                                  capa.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsInteger(),
                                  capa.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).AsString(),
                                  capa.FieldByName(QStringLiteral("TIPO_TRANSACAO")).AsString(), 0);
    // A sum without grouping returns one row even when no line matches, and the COALESCE turns its
    // nulls into 0, so an invoice without items is written with zero totals.
    const QVariantList somas = PrimeiraLinhaSQL(
        QStringLiteral("select COALESCE(SUM(VAL_TOTAL_REAL_ITEM), 0) VL_REAL, COALESCE(SUM(VAL_IPI), 0) VL_IPI,"
                       " COALESCE(SUM(BASE_ICMS), 0) VL_BASE_ICMS, COALESCE(SUM(VAL_ICMS), 0) VL_ICMS,"
                       " COALESCE(SUM(VAL_BASE_ICM_RETIDO), 0) VL_BASE_ICMS_RETIDO,"
                       " COALESCE(SUM(VAL_ICMS_RETIDO), 0) VL_ICMS_RETIDO from FAT_MOVIMENTO_ITEM") +
            kCondicaoNota,
        chave.Params);
    // These become the placeholders of the UPDATE and must follow the order of the sums above: the
    // value at position 1, for instance, is bound as :IPI.
    const QStringList nomes = {QStringLiteral("REAL"),        QStringLiteral("IPI"),
                               QStringLiteral("BASE_ICMS"),   QStringLiteral("ICMS"),
                               QStringLiteral("BASE_RETIDO"), QStringLiteral("RETIDO")};
    for (int i = 0; i < nomes.size(); ++i) {
        // The sums join the key in the same set of values, so one set feeds both the SET list and
        // the condition of the UPDATE.
        chave.Numero(nomes.at(i), somas.value(i).toDouble());
    }
    // Position 1 is the IPI sum. At 0.001 or less the invoice is marked "N", so a rounding residue
    // does not count as tax; a sum of 12.50 marks it "S".
    chave.Texto(QStringLiteral("CALCULAR_IPI"),
                somas.value(1).toDouble() <= 0.001 ? QStringLiteral("N") : QStringLiteral("S"));
    // The shared query component is closed before it gets a new statement, as it may still be open
    // from earlier use.
    sdsAuxClassificacao->Close();
    sdsAuxClassificacao->SetCommandText(
        QStringLiteral("UPDATE FAT_MOVIMENTO_CAPA   SET TOT_MERCADORIA      = :REAL   ,   VAL_BASE_ICMS = :BASE_ICMS"
                       "   ,   VAL_ICMS = :ICMS   ,   VAL_BASE_ICM_RETIDO = :BASE_RETIDO   ,   VAL_ICMS_RETIDO = "
                       ":RETIDO   ,   TOT_IPI = :IPI   ,   CALCULAR_IPI        = :CALCULAR_IPI") +
        kCondicaoNota);
    sdsAuxClassificacao->Params.AssignValues(chave.Params);
    sdsAuxClassificacao->ExecSQL(false);
}
