// The tax operations of the general-functions pair on the embedded database: the fiscal look-ups
// with their fallbacks, the invoice totals and the relieved and retained ICMS.
#include <cmath>

#include "FuncoesGeraisNoBanco.h"

namespace {

// Stores fiscal rows for company 1, branch 1 and checks the codes, rates, origins, totals and ICMS
// amounts that TdmFuncoesGerais and its server module work out from them. Many look-ups fall back
// to a more general value, so the tests ask for a specific match, a fallback and a miss in turn.
// SetUp creates geral and funcoes before it takes the server module from the latter, and fixes the
// state and the rates the expected amounts rest on. The relieved-ICMS fixture adds tax codes and
// their path to a CFOP on top of this.
class ImpostosTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaGeral();
        CriaFuncoes();
        // Borrowed from funcoes, so it is valid only after CriaFuncoes and as long as funcoes
        // lives.
        servidor = funcoes->dmFuncoesGeraisServer;
        Aplicacao->UFRevenda = QStringLiteral("SP");
        // The rates all differ, so an expected value shows which column was read. The same state
        // is set in Aplicacao and in the branch row.
        Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, UF, PCT_IR, PCT_IR_SERVICOS_GOVERNO, "
                               "PCT_IR_PECAS, PCT_PIS, PCT_COFINS) values (1, 1, 'SP', 1.5, 4.8, 1.2, 1.65, 7.6)"));
    }
    // An invoice header of company 1, branch 1.
    void Nota(int numero, const QString& serie, int contador) {
        // Contact 77 is the one OriginOfAnInvoice stores in CAC_CONTATO; the header leads to the
        // contact's origin through it.
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, CONTATO) values (1, 1, %1, '%2', 'P51', "
                               "%3, 77)")
                    .arg(numero)
                    .arg(serie)
                    .arg(contador));
    }
    TdmFuncoesGeraisServer* servidor = nullptr;
    CallbackGravado callback;
};

TEST_F(ImpostosTest, CstReferencesPadTheCodeFallBackToPersonsAndBindEveryValue) {
    // The insert names no columns, so the values follow the table's column order. The range 0 to
    // 99999999 covers every eight-digit fiscal position.
    Executa(QStringLiteral("insert into FAT_CST_IPI values (1, 1, 'P51', 5102, 'F', 'C', 'S', 0, 99999999, '1')"));
    Executa(QStringLiteral(
        "insert into FAT_CST_PIS_COFINS values (1, 1, 'P51', 5102, 'J', 'C', 'S', 87000000, 87999999, '2', '101', "
        "'03')"));
    struct Caso {
        const char* pessoa;
        const char* cfop;
        const char* posicao;
        const char* cst;
    };
    // The stored code "1" comes back as "01". Person O has no row of its own and gets the one of
    // F, while J finds nothing. A CFOP or fiscal position that is not a plain number gives an
    // empty answer, not an error.
    for (const Caso& c : {Caso{"F", "5102", "", "01"}, Caso{"O", "5102", "8708", "01"},
                          Caso{"J", "5102", "8708", ""}, Caso{"F", "5102 or 1 = 1", "", ""},
                          Caso{"F", "5102", "87.08", ""}}) {
        EXPECT_EQ(funcoes->RetornaCSTIPI("1", "1", "P51", c.cfop, c.pessoa, "C", c.posicao, "S"), c.cst)
            << c.pessoa << " " << c.cfop << " " << c.posicao;
    }
    // Both are output arguments; the old text in them must not survive the call.
    QString natureza = QStringLiteral("velho");
    QString receita = QStringLiteral("velho");
    // 87089990 lies between 87000000 and 87999999, so the row applies: code 2 is padded to 02, and
    // the other two values are returned as stored.
    EXPECT_EQ(funcoes->RetornaCSTPisCofins("1", "1", "P51", "5102", "J", "C", "87089990", natureza, "S", receita),
              QStringLiteral("02"));
    EXPECT_EQ(natureza, QStringLiteral("03"));
    EXPECT_EQ(receita, QStringLiteral("101"));
    // Person F has no row here, and the outputs filled by the call before must be emptied along
    // with the answer.
    EXPECT_EQ(funcoes->RetornaCSTPisCofins("1", "1", "P51", "5102", "F", "C", "87089990", natureza, "S", receita),
              QString());
    EXPECT_EQ(natureza, QString());
    EXPECT_EQ(receita, QString());
}

TEST_F(ImpostosTest, IpiFramingAppliesToEveryCustomerOrToItsOwn) {
    // Customer 0 in the row stands for everyone, so customer 6 matches framing 10. Framing 11 is
    // tied to customer 5 and refuses 6; framing 12 has no row.
    Executa(QStringLiteral("insert into FAT_ENQUADRAMENTO_IPI values (1, 1, 'P51', 10, '52', 0, '999')"));
    Executa(QStringLiteral("insert into FAT_ENQUADRAMENTO_IPI values (1, 1, 'P51', 11, '52', 5, '999')"));
    EXPECT_TRUE(funcoes->EnquadramentoIPI(1, 1, "P51", 10, 6));
    EXPECT_TRUE(funcoes->EnquadramentoIPI(1, 1, "P51", 11, 5));
    EXPECT_FALSE(funcoes->EnquadramentoIPI(1, 1, "P51", 11, 6));
    EXPECT_FALSE(funcoes->EnquadramentoIPI(1, 1, "P51", 12, 5));
}

TEST_F(ImpostosTest, IncomeTaxRateOfTheCustomerOrTheBranch) {
    // Customer 1 retains tax at a service rate of its own, 2.5. Its part rate is 0, which counts
    // as not given and leads to the branch's 1.2.
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, RETER_IR, PCT_IR_SERVICO, PCT_IR_PECA) values (1, 'S', "
                           "2.5, 0)"));
    // Customer 2 does not retain, so its own part rate of 3 is ignored in favour of the branch's
    // 1.2.
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, RETER_IR, PCT_IR_PECA, ENDERECO_MALA, UF_ENTREGA, "
                           "UF_COBRANCA) values (2, 'N', 3, 1, 'RJ', 'SP')"));
    Executa(QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, EH_ORGAO_PUBLICO) values (2, 'S')"));
    // Customers 2 and 3 are both public bodies with the same two states. ENDERECO_MALA selects the
    // address that counts, and that moves the service rate from the government's 4.8 to the
    // ordinary 1.5.
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, RETER_IR, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA) "
                           "values (3, 'N', 0, 'RJ', 'SP')"));
    Executa(QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, EH_ORGAO_PUBLICO) values (3, 'S')"));
    struct Caso {
        int cliente;
        const char* tipo;
        double taxa;
    };
    // Customer 9 is not stored and gets the branch's rates. A type that is neither S nor P, such
    // as X, is treated as parts.
    for (const Caso& c : {Caso{1, "S", 2.5}, Caso{1, "P", 1.2}, Caso{2, "P", 1.2}, Caso{2, "S", 4.8},
                          Caso{3, "S", 1.5}, Caso{9, "X", 1.2}, Caso{9, "S", 1.5}}) {
        EXPECT_DOUBLE_EQ(funcoes->BuscaAliquotaIR(c.cliente, c.tipo), c.taxa) << c.cliente << c.tipo;
    }
}

TEST_F(ImpostosTest, CfopAndStateLookupsFallBack) {
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, UF_ENTREGA) values (1, null)"));
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, UF_ENTREGA) values (2, 'RJ')"));
    Executa(QStringLiteral("insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_FCP_ST) values "
                           "(1, 1, 5405, 'SP', 1), (1, 1, 5405, 'RJ', 2)"));
    // Customer 1 exists without a delivery state, so the state passed in is used: SP, rate 1.
    // Customer 2 has RJ, rate 2. Customer 3 does not exist, and that gives 0 and not the rate of
    // SP.
    EXPECT_DOUBLE_EQ(funcoes->RetornaAliqFCPST(1, 1, 5405, 1, "SP"), 1);
    EXPECT_DOUBLE_EQ(funcoes->RetornaAliqFCPST(1, 1, 5405, 2, "SP"), 2);
    EXPECT_DOUBLE_EQ(funcoes->RetornaAliqFCPST(1, 1, 5405, 3, "SP"), 0);

    Executa(QStringLiteral("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, INDTOT) values "
                           "(1, 1, 5949, 0), (1, 1, 5102, null)"));
    // A stored 0 is an answer and must be kept; a null and a missing CFOP both become 1.
    EXPECT_EQ(funcoes->RetornaIndTotCFOP(1, 1, 5949), 0);
    EXPECT_EQ(funcoes->RetornaIndTotCFOP(1, 1, 5102), 1);
    EXPECT_EQ(funcoes->RetornaIndTotCFOP(1, 1, 1234), 1);

    // BA and PE hold opposite values in the last two flags, so reading the wrong column would fail
    // a check. AM has no row, which counts as no.
    Executa(QStringLiteral("insert into GER_ESTADO (UF, ICMSST_PELA_DIFAL, ICMSST_DIFAL_VEI_NOVO, "
                           "FCP_COMPOE_ICMSST_DIFAL) values ('BA', 'S', 'N', 'S'), ('PE', 'S', 'S', 'N')"));
    EXPECT_TRUE(funcoes->RetornaICMSSTPelaDIFAL("BA"));
    EXPECT_TRUE(funcoes->RetornaFCPCompoeICMSSTDIFAL("BA"));
    EXPECT_FALSE(funcoes->CalculaStVeiculoNovoPorDIFAL("BA"));
    EXPECT_TRUE(funcoes->CalculaStVeiculoNovoPorDIFAL("PE"));
    EXPECT_FALSE(funcoes->RetornaFCPCompoeICMSSTDIFAL("PE"));
    EXPECT_FALSE(funcoes->RetornaICMSSTPelaDIFAL("AM"));
}

TEST_F(ImpostosTest, PisCofinsBaseOfTheNcmReference) {
    Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('P51', 'S')"));
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA, CATEGORIA) "
                           "values (1, 0, 'SP', 'MG', 2)"));
    Executa(QStringLiteral("insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, "
                           "TIPO_TRANSACAO, UF, CATEGORIA, COD_TRIBUTACAO_ORI, PCT_BASE_PIS, PCT_BASE_COFINS, PCT_PIS, "
                           "PCT_COFINS) values (1, 1, 87000000, 87999999, 'P51', 'SP', 2, 10, 90, 80, null, 3)"));
    // The 7s mark which of the four arguments a call writes.
    double basePis = 7, baseCofins = 7, pis = 7, cofins = 7;
    // Customer 9 does not exist, and the call leaves all four values alone.
    funcoes->RetornaBasePisCofinsRefNCM(1, 1, "SP", "P51", 9, 10, "P", "", "87089990", 0, basePis, baseCofins, pis,
                                        cofins);
    EXPECT_EQ(std::vector<double>({basePis, baseCofins, pis, cofins}), std::vector<double>({7, 7, 7, 7}));
    // The customer exists but no reference fits its state, so the two bases become 0 while the two
    // rates keep the caller's values.
    funcoes->RetornaBasePisCofinsRefNCM(1, 1, "SP", "P51", 1, 10, "P", "", "87089990", 0, basePis, baseCofins, pis,
                                        cofins);
    EXPECT_EQ(std::vector<double>({basePis, baseCofins, pis, cofins}), std::vector<double>({0, 0, 7, 7}));
    // Shared with the destination state when the branch asks for it: back to the branch's state.
    Executa(QStringLiteral("update GER_REVENDA set USAR_PER_ACRESCIMO_PARTILHA = 'S'"));
    funcoes->RetornaBasePisCofinsRefNCM(1, 1, "SP", "P51", 1, 10, "P", "", "87089990", 0, basePis, baseCofins, pis,
                                        cofins);
    // The reference is found now. Its PIS rate is null, so that argument keeps 7, while the COFINS
    // rate becomes 3.
    EXPECT_EQ(std::vector<double>({basePis, baseCofins, pis, cofins}), std::vector<double>({90, 80, 7, 3}));
    // The same NCM written with dots matches no reference, so the bases fall back to 0.
    funcoes->RetornaBasePisCofinsRefNCM(1, 1, "SP", "P51", 1, 10, "P", "", "8708.99.90", 0, basePis, baseCofins,
                                        pis, cofins);
    EXPECT_EQ(std::vector<double>({basePis, baseCofins}), std::vector<double>({0, 0}));
}

TEST_F(ImpostosTest, OriginOfAnInvoice) {
    // The steps add to the rows of the step before, so each new answer also shows which source
    // outranks which. An origin of X is not taken over, and an invoice without lines then answers
    // P.
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 1, 77, 'X')"));
    Nota(1, QStringLiteral("U"), 0);
    EXPECT_EQ(funcoes->BuscaOrigem(1, 1, 1, 0, "U", "P51"), QStringLiteral("P"));
    Executa(QStringLiteral("update CAC_CONTATO set ORIGEM = 'E'"));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM) values (1, 1, 1, 'U', 'P51', 0, 1)"));
    // The vehicle line decides here, although the contact has the origin E.
    EXPECT_EQ(funcoes->BuscaOrigem(1, 1, 1, 0, "U", "P51"), QStringLiteral("V"));
    Executa(QStringLiteral("update CAC_CONTATO set ORIGEM = 'O'"));
    // The vehicle line is still there, but a contact of origin O outranks it.
    EXPECT_EQ(funcoes->BuscaOrigem(1, 1, 1, 0, "U", "P51"), QStringLiteral("O"));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM) values (1, 1, 1, 'U', 'P51', 0, 1)"));
    // A free-description line in turn outranks the contact's O.
    EXPECT_EQ(funcoes->BuscaOrigem(1, 1, 1, 0, "U", "P51"), QStringLiteral("L"));
    // A part bought back by the brand.
    Aplicacao->SetMarca(QStringLiteral("GM"));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE) values (1, 1, 1, 'U', 'P51', 0, 1, 5)"));
    Executa(QStringLiteral("insert into GMC_RECOMPRA (EMPRESA, REVENDA, RECOMPRA, NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, "
                           "TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA, ITEM_ESTOQUE, QUANTIDADE) values (1, 1, 1, 1, 'U', "
                           "'P51', 0, 5, 1)"));
    // The repurchase row names this invoice as its outgoing one and the same stock item, and it
    // outranks the three sources before it. Invoice 2 does not exist and answers P.
    EXPECT_EQ(funcoes->BuscaOrigem(1, 1, 1, 0, "U", "P51"), QStringLiteral("A"));
    EXPECT_EQ(funcoes->BuscaOrigem(1, 1, 2, 0, "U", "P51"), QStringLiteral("P"));
}

TEST_F(ImpostosTest, PurchaseCostOfAUsedVehicle) {
    // The vehicle row carries the key of its purchase invoice. The cost is the VAL_CUSTO of that
    // vehicle's line on invoice 40.
    Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, EMPRESA_NFENTRADA, REVENDA_NFENTRADA, "
                           "NUMERO_NOTA_NFENTRADA, SERIE_NOTA_NFENTRADA, TIPO_TRANSACAO_NFENTRADA, CONTADOR_NFENTRADA) "
                           "values (1, 'V1', 1, 1, 40, 'U', 'V21', 0)"));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO, VAL_CUSTO) values (1, 1, 40, "
                           "'U', 'V21', 0, 1, 'V1', 35000.5)"));
    EXPECT_DOUBLE_EQ(funcoes->BuscaValorCompraVeicUsado("1", "V1"), 35000.5);
    // The whole text is compared as a vehicle code, which no row has, so the cost is 0. A company
    // that is not a number gives 0 as well.
    EXPECT_DOUBLE_EQ(funcoes->BuscaValorCompraVeicUsado("1", "V1' or '1' = '1"), 0);
    EXPECT_DOUBLE_EQ(funcoes->BuscaValorCompraVeicUsado("1 or 1 = 1", "V1"), 0);
}

// The totals of the part lines of counter 0 reach the header of counter 0, whatever counter the
// header given carries; a header of another counter is neither summed nor updated.
TEST_F(ImpostosTest, InvoiceTotalsOfCounterZero) {
    Nota(10, QStringLiteral("A1"), 1);
    Nota(10, QStringLiteral("A1"), 0);
    const QString colunas = QStringLiteral(
        "select CONTADOR, TOT_MERCADORIA, VAL_BASE_ICMS, VAL_ICMS, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, TOT_IPI, "
        "CALCULAR_IPI from FAT_MOVIMENTO_CAPA order by CONTADOR");
    const auto totaliza = [this](int contador) {
        // The dataset belongs to funcoes and may still be open from the last round, so it is
        // closed before its command changes. TotalizaNF takes the opened header from it.
        funcoes->cdsAux->Close();
        funcoes->cdsAux->CommandText =
            QStringLiteral("select * from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 10 and CONTADOR = %1")
                .arg(contador);
        funcoes->cdsAux->Open();
        funcoes->TotalizaNF(*funcoes->cdsAux);
    };

    // Without lines every total is 0.
    totaliza(0);
    // The header of counter 1 keeps its nulls, which shows it was not written, whereas the header
    // of counter 0 gets real zeros and an N.
    EXPECT_EQ(Linhas(colunas), QStringList({"0|0|0|0|0|0|0|N", "1|<null>|<null>|<null>|<null>|<null>|<null>|<null>"}));

    // The two lines of counter 0 add up to 100.25 + 50 = 150.25, bases 150 and ICMS 27, with nulls
    // counted as 0. An IPI of 0.001 rounds to 0. The line of 999 belongs to counter 1 and would
    // show at once in the sums.
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, VAL_TOTAL_REAL_ITEM, VAL_IPI, BASE_ICMS, VAL_ICMS, "
                           "VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO) values (1, 1, 10, 'A1', 'P51', 0, 1, 100.25, 0.001, "
                           "100, 18, 140, 7.2), (1, 1, 10, 'A1', 'P51', 0, 2, 50, null, 50, 9, null, null), "
                           "(1, 1, 10, 'A1', 'P51', 1, 1, 999, 99, 999, 99, 999, 99)"));
    totaliza(1);
    EXPECT_EQ(Linhas(colunas),
              QStringList({"0|150.25|150|27|140|7.2|0|N", "1|<null>|<null>|<null>|<null>|<null>|<null>|<null>"}));

    // CALCULAR_IPI follows the rounded IPI total: with 5 it turns from N to S.
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_IPI = 5 where ORDEM = 1 and CONTADOR = 0"));
    totaliza(0);
    EXPECT_EQ(Linhas(colunas).value(0), QStringLiteral("0|150.25|150|27|140|7.2|5|S"));
}

// ---- relieved ICMS ----

class IcmsDesoneradoTest : public ImpostosTest {
protected:
    void SetUp() override {
        ImpostosTest::SetUp();
        // The bases of 100 let PIS and COFINS apply to the full value once the Suframa option adds
        // them.
        Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CODIGO_TRIBUTACAO_S, BASE_PIS, "
                               "BASE_COFINS, POSICAO_FISCAL) values (1, 500, 10, 100, 100, '87089990')"));
        // Tax code 10 (CST 40) and 20 (CST 70 with base 70) lead to CFOP 5102 by the reference.
        Executa(QStringLiteral("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, "
                               "BASE_ICM, SUBSTITUICAO, CODIGO_CST) values (1, 10, 1, 100, 'N', '040'), (1, 20, 1, 70, "
                               "'N', '70'), (1, 30, 1, 100, 'N', '00')"));
        // The calculations find the CFOP, and with it the ICMS rate, through this reference. A tax
        // code without a row here ends in the warning tested below.
        for (int codigo : {10, 20, 30}) {
            Executa(QStringLiteral("insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, "
                                   "CODIGO_TRIBUTACAO_ORI, TIPO_TRANSACAO, UF, CODFISCAL_OPERACAO) values (1, 1, 0, "
                                   "%1, 'P51', 'SP', 5102)")
                        .arg(codigo));
        }
        Executa(QStringLiteral("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, "
                               "ALIQUOTA_ICMS) values (1, 1, 5102, 18)"));
        // The vehicle carries tax code 20, the one with the reduced base of 70.
        Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, TRIBUTA_VEICULO) values (1, 'V9', 20)"));
    }
    // Switches the branch to the new formula. A test that does not call this runs on the old one.
    void NovaFormula() { Executa(QStringLiteral("update GER_REVENDA set ICMSDESONERADO_NOVAFORMULA = 'S'")); }
};

TEST_F(IcmsDesoneradoTest, NewFormulaGrossesUpTheRateOfTheCst) {
    NovaFormula();
    // The value is grossed up by the rate of 18: 1000 / 0.82 = 1219.51, of which 219.51 is the
    // relief.
    EXPECT_DOUBLE_EQ(servidor->CalculaICMSItem(500, 3, "P51", 1000, &callback, -1, -1, 0), 219.51);
    // CST 70 with a base of 70: (1 - 0.3 x 0.18) x 1000 / 0.82 - 1000.
    EXPECT_DOUBLE_EQ(servidor->CalculaICMSDesoneradoVeiculo("V9", 3, "P51", 0, 1000, &callback, 1, 1, 0), 153.66);
    // Tax code 30 has CST 00, which carries no relief, so the amount is 0 without any warning.
    EXPECT_DOUBLE_EQ(servidor->CalculaICMSDesoneradoDescLivre(3, "P51", 30, 5102, 1000, &callback, 1, 1, 0), 0);
    EXPECT_TRUE(callback.Textos.isEmpty());
}

TEST_F(IcmsDesoneradoTest, OldFormulaOnTheBaseAndTheVehiclesReducedPart) {
    Executa(QStringLiteral("update FAT_CODFISCAL_OPERACAO set ALIQUOTA_ICMS = 12"));
    // The old formula applies the rate to the value directly: 500 x 12 percent = 60.
    EXPECT_DOUBLE_EQ(servidor->CalculaICMSItem(500, 3, "P51", 500, &callback, 1, 1, 0), 60.00);
    // Suframa adds the PIS and COFINS of the item.
    Executa(QStringLiteral("update GER_REVENDA set UTILIZA_SUFRAMA_NORDESTE = 'S'"));
    // At the branch's rates, 500 x 1.65 percent = 8.25 and 500 x 7.6 percent = 38 come on top of
    // the ICMS.
    EXPECT_DOUBLE_EQ(servidor->CalculaICMSItem(500, 3, "P51", 500, &callback, 1, 1, 0), 60.00 + 8.25 + 38.00);
    // BASE_ICM 70 on a vehicle: the relief is on the other 30 percent.
    EXPECT_DOUBLE_EQ(servidor->CalculaICMSDesoneradoVeiculo("V9", 3, "P51", 0, 1000, &callback, 1, 1, 0), 36.00);
    // The Suframa option is still on, yet a free description gets the plain 60, with no PIS or
    // COFINS added.
    EXPECT_DOUBLE_EQ(servidor->CalculaICMSDesoneradoDescLivre(3, "P51", 10, 5102, 500, &callback, 1, 1, 0), 60.00);
}

TEST_F(IcmsDesoneradoTest, RioAddsThePovertyFundAndAMissingCfopWarns) {
    NovaFormula();
    // The state is changed in Aplicacao, the branch and the references together; if one stayed at
    // SP, the look-ups would no longer meet.
    Aplicacao->UFRevenda = QStringLiteral("RJ");
    Executa(QStringLiteral("update GER_REVENDA set UF = 'RJ'"));
    Executa(QStringLiteral("update FAT_REF_CODIGO_FISCAL set UF = 'RJ'"));
    // The fund's 2 percent joins the CFOP's 18, which gives the 20 used below.
    Executa(QStringLiteral("insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_ICMS_COMB_POBRE) "
                           "values (1, 1, 5102, 'RJ', 2)"));
    // r = 20: 1000 / 0.8 x 0.2.
    EXPECT_DOUBLE_EQ(servidor->CalculaICMSItem(500, 3, "P51", 1000, &callback, -1, -1, 0), 250.00);

    // Tax code 99 has no reference row, so no CFOP can be found for this item.
    Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CODIGO_TRIBUTACAO_S) values (1, 501, "
                           "99)"));
    EXPECT_DOUBLE_EQ(servidor->CalculaICMSItem(501, 3, "P51", 1000, &callback, -1, -1, 0), 0);
    // Here the CFOP itself is passed as -1, which leads to the same warning.
    EXPECT_DOUBLE_EQ(servidor->CalculaICMSDesoneradoDescLivre(3, "P51", 10, -1, 1000, &callback, 1, 1, 0), 0);
    // Each of the two calls answers 0 and leaves one message in the callback, without throwing.
    // The assertion stops the test before at(0) would read an empty list.
    ASSERT_EQ(callback.Textos.size(), 2);
    EXPECT_TRUE(callback.Textos.at(0).startsWith(
        QStringLiteral("mtWarning#$#[Erro 2081] Não foram encontradas operações fiscais para esta situação. \r\n\r\n"
                       "A referência deve ser cadastrada em")));
}

TEST_F(ImpostosTest, RetainedIcmsOfTheOwnOperation) {
    double base = 0, retido = 0, proprio = 0;
    // The own ICMS is 100 x 18 percent = 18. The margin of 40 percent raises the base to 140,
    // whose 18 percent is 25.20, and taking off the 18 leaves 7.20 retained.
    funcoes->CalculaValorICMSRetidoOP(1, 100, 100, 40, 18, base, retido, proprio);
    EXPECT_DOUBLE_EQ(proprio, 18.00);
    EXPECT_DOUBLE_EQ(base, 140.00);
    // 25.2 - 18 is not exact in binary, so the result is compared within a tolerance.
    EXPECT_NEAR(retido, 7.20, 1e-9);

    // The same case as above in the form of the input record: value 100, margin 40 and both rates
    // at 18.
    TEntradaICMSRetido entrada;
    entrada.PPara_ICMS_Retido = QStringLiteral("V");
    entrada.Quantidade = 1;
    entrada.Pct_Margem_Lucro = 40;
    entrada.Valor_Total_Item = 100;
    entrada.Aliquota_ICMS = 18;
    entrada.Aliq_ICMS_Retido = 18;
    TResultadoICMSRetido cliente, noServidor;
    funcoes->CalculaValorICMSRetido(entrada, cliente);
    // The function exists on both sides, and the two must give the same amount for one and the
    // same input.
    servidor->CalculaValorICMSRetido(entrada, noServidor);
    EXPECT_DOUBLE_EQ(cliente.BaseF_ICMS_Retido, 140.00);
    EXPECT_NEAR(cliente.Valor_ICMS_Retido, 7.20, 1e-9);
    EXPECT_DOUBLE_EQ(noServidor.Valor_ICMS_Retido, cliente.Valor_ICMS_Retido);
}

}  // namespace
