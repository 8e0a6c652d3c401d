// The vehicle stock and sales report statements, run on the embedded engine against the demo's
// vehicles: the new one bought on 10/01/2026 and in stock, the used one bought on 15/01/2026 and
// sold on 20/02/2026 on a costed proposal.
#include "FuncoesGeraisNoBanco.h"
#include "core/sql/QORUtilsSQLClausulas.h"
#include "platform/datetime/DateTime.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Fixture for the vehicle statements. A test fills an Opcoes, Monta turns it into SQL, and Estoque
// runs that SQL and gives one text per vehicle. The module remembers things between calls, so some
// tests depend on the order in which statements are composed.
class RelVeiculosTest : public ConexaoDeTeste {
protected:
    RelVeiculosTest() : ConexaoDeTeste(true) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // The modules need the base set up first, and TearDown lets them go in the reverse order
        // before the base closes.
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
    }
    void TearDown() override {
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // Names the arguments of MontaSQL, so a test states just what differs from the usual case: the
    // movement form for branch 1 on 01/02/2026, a date after both purchases and before the sale of
    // 20/02.
    struct Opcoes {
        // True asks for the movement form, which looks at the stock as of the date below; false
        // asks for the register form, which lists the vehicles by what the register says now.
        bool datasPassadas = true;
        TDateTime data = EncodeDate(2026, 2, 1);
        int selecao = 0;
        // 2 takes new and used vehicles and writes no condition on NOVO_USADO; 1 takes the used
        // ones.
        int tipoVeiculo = 2;
        // Normally a list of situations with their quotes, such as 'E01', but it can also hold the
        // marker Motivo06SPEDFiscal, which changes the conditions instead of being compared.
        QString situacoes;
        QString revendas = QStringLiteral("1");
        QString transacoes;
        bool despesas = false;
        // 'N' keeps the vehicles of the branch's own brand, 'S' those of other brands, and an
        // empty text leaves the brand out of the conditions.
        QString outrasMarcas;
        // Vehicle codes go in bare with commas between them, unlike transacoes, whose codes bring
        // their quotes along.
        QString veiculos;
        bool cat42 = false;
        bool servicos = false;
        bool pagar = false;
    };
    // Composing also leaves state behind in funcoes: DesconsideraServicos answers by the options
    // of the last call, and MontaSQLQtdVeicTerceiros follows the form chosen here. Some tests
    // therefore call Monta and drop the text.
    QString Monta(const Opcoes& o) {
        return funcoes->MontaSQL(1, o.revendas, o.selecao, o.tipoVeiculo, o.pagar, true, o.datasPassadas, o.data,
                                 o.transacoes, o.situacoes, QString(), QString(), true, false, o.despesas, QString(),
                                 o.outrasMarcas, o.veiculos, false, QString(), o.cat42, o.servicos);
    }
    // Vehicle, its cost and its movement kind (the movement form) or its situation (register form).
    QStringList Estoque(const Opcoes& o) {
        // The tests pick these columns by position: 0 vehicle, 1 cost, 2 payment state, 3 kind, 4
        // identification. The order by VEICULO puts AUR-0001 at row 0 and CER-0001 at row 1 when
        // both are listed.
        return Linhas(QStringLiteral("select VEICULO, VAL_CUSTO_CONTABIL, SITUACAO_PAGAR, TIPO, IDENTIFICACAO from (") +
                      Monta(o) + QStringLiteral(") order by VEICULO"));
    }

    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
};

TEST_F(RelVeiculosTest, MovementFormListsEachVehicleWithItsLastMovementAndCost) {
    // Before the sale both are bought; the used one has no cost on its line, so its total counts.
    EXPECT_EQ(Estoque({}), (QStringList{QStringLiteral("AUR-0001|82500|<null>|E|<null>"),
                                        QStringLiteral("CER-0001|40000|<null>|E|DEM1A01")}));
    Opcoes hoje;
    // The date is the day the test runs, which is past the sale of 20/02/2026. CER-0001 stays in
    // the list at 40000, but its last movement is now the exit, so its kind goes from E to S.
    hoje.data = Date();
    EXPECT_EQ(Estoque(hoje), (QStringList{QStringLiteral("AUR-0001|82500|<null>|E|<null>"),
                                          QStringLiteral("CER-0001|40000|<null>|S|DEM1A01")}));
}

TEST_F(RelVeiculosTest, DateConditionsAndFilters) {
    // One set of options, the vehicles it must list and a name that is shown when the check fails.
    struct Caso {
        const char* nome;
        Opcoes opcoes;
        QStringList veiculos;
    };
    Opcoes dia10;
    // The very day the new vehicle was bought. The used one came on 15/01, so it can't be listed
    // yet.
    dia10.data = EncodeDate(2026, 1, 10);
    Opcoes cat42 = dia10;
    // The same date with this flag leaves out the day itself, so the purchase of 10/01 no longer
    // counts and the list is empty.
    cat42.cat42 = true;
    Opcoes usados;
    usados.tipoVeiculo = 1;
    Opcoes outraRevenda;
    outraRevenda.revendas = QStringLiteral("2");
    // Copied from the options for branch 2, which list nothing. Getting both vehicles back
    // therefore shows that the branch condition is gone.
    Opcoes sped = outraRevenda;
    sped.situacoes = QStringLiteral("Motivo06SPEDFiscal");
    Opcoes vendas;
    // The date has to reach past the sale, or its transaction V51 would not be among the movements
    // yet.
    vendas.data = Date();
    vendas.transacoes = QStringLiteral("'V51'");
    Opcoes marcaDaRevenda;
    marcaDaRevenda.outrasMarcas = QStringLiteral("N");
    Opcoes outrasMarcas;
    outrasMarcas.outrasMarcas = QStringLiteral("S");
    Opcoes lista;
    lista.veiculos = QStringLiteral("CER-0001");
    for (const Caso& caso : {
             Caso{"up to and including the date", dia10, {QStringLiteral("AUR-0001")}},
             Caso{"strictly before the date", cat42, {}},
             Caso{"used only", usados, {QStringLiteral("CER-0001")}},
             Caso{"another branch", outraRevenda, {}},
             Caso{"SPED reason 06 drops the branch", sped, {QStringLiteral("AUR-0001"), QStringLiteral("CER-0001")}},
             Caso{"transactions", vendas, {QStringLiteral("CER-0001")}},
             // The demo branch has no brand: no vehicle is of its brand, and none of another.
             Caso{"branch's brand", marcaDaRevenda, {}},
             Caso{"other brands", outrasMarcas, {}},
             Caso{"vehicle list", lista, {QStringLiteral("CER-0001")}},
         }) {
        QStringList veiculos;
        for (const QString& linha : Estoque(caso.opcoes)) {
            // Just the vehicle code is compared, so a change in cost or kind can't upset a test
            // about conditions.
            veiculos.append(linha.section(QLatin1Char('|'), 0, 0));
        }
        EXPECT_EQ(veiculos, caso.veiculos) << caso.nome;
    }
    // Both conditions have to be missing from the text: the branch list, and the situation too,
    // since the marker is no situation that a vehicle could have.
    EXPECT_FALSE(Monta(sped).contains(QStringLiteral("REVENDA IN")));
    EXPECT_FALSE(Monta(sped).contains(QStringLiteral("VV.SITUACAO")));
    Opcoes ambos;
    EXPECT_FALSE(Monta(ambos).contains(QStringLiteral("VV.NOVO_USADO =")));
}

TEST_F(RelVeiculosTest, BrandOfTheBranchFilter) {
    // With a brand on the branch the filter has something to compare: both demo vehicles are of
    // SERR, so 'N' keeps two and 'S' keeps none.
    Executa(QStringLiteral("update GER_REVENDA set MARCA = 'SERR' where EMPRESA = 1 and REVENDA = 1"));
    Opcoes marca;
    marca.outrasMarcas = QStringLiteral("N");
    EXPECT_EQ(Estoque(marca).size(), 2);
    // The register form has to apply the brand filter just as the movement form does, so the count
    // is checked again there.
    marca.datasPassadas = false;
    EXPECT_EQ(Estoque(marca).size(), 2);
    marca.outrasMarcas = QStringLiteral("S");
    EXPECT_TRUE(Estoque(marca).isEmpty());
}

TEST_F(RelVeiculosTest, RegisterFormListsTheStockOfTheRegister) {
    Opcoes registro;
    registro.datasPassadas = false;
    // The sold vehicle is no longer in situation E01, so AUR-0001 is left alone.
    registro.situacoes = QStringLiteral("'E01'");
    EXPECT_EQ(Estoque(registro), QStringList{QStringLiteral("AUR-0001|82500|<null>|E|<null>")});
    // Two DADOS columns: the entry data of the purchase invoice, and again with its kind.
    const QStringList dados =
        Linhas(QStringLiteral("select * from (") + Monta(registro) + QStringLiteral(")"));
    // Stops the test unless there is exactly one row, because the next check reads it by index.
    ASSERT_EQ(dados.size(), 1);
    // The date stands year first, so these texts sort in the order of their dates: 2026/01/10
    // comes before 2026/02/20.
    EXPECT_TRUE(dados[0].endsWith(QStringLiteral("|2026/01/10E7001|2026/01/10E7001|E"))) << dados[0].toStdString();
}

TEST_F(RelVeiculosTest, PaymentStateOfThePurchase) {
    // A title of 85000 for the purchase with nothing paid on it yet, which the statement has to
    // show as pending for AUR-0001.
    Executa(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, CLIENTE, DUPLICATA, TIPO, VAL_TITULO, "
                           "OPERACAO) values (1, 1, 901, 505, 1, 'DP', 85000, 60001)"));
    Opcoes pagar;
    // Without this option the payment column comes back null, as in the lists of the first test.
    pagar.pagar = true;
    EXPECT_EQ(Estoque(pagar).value(0).section(QLatin1Char('|'), 2, 2), QStringLiteral("Pend."));
    // The payment repeats the title's key (901, duplicate 1, customer 505, 'DP') and covers the
    // full 85000 on 20/01, before the statement's date of 01/02.
    Executa(QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                           "PAGAMENTO, DTA_PAGAMENTO, VAL_PAGAMENTO) values (1, 1, 901, 1, 505, 'DP', 1, "
                           "TO_DATE('20/01/2026', 'DD/MM/YYYY'), 85000)"));
    // The blank at the end belongs to the value: both states are five characters long.
    EXPECT_EQ(Estoque(pagar).value(0).section(QLatin1Char('|'), 2, 2), QStringLiteral("Pago "));
    // Without titles: the empty text, which the server keeps as null.
    EXPECT_EQ(Estoque(pagar).value(1).section(QLatin1Char('|'), 2, 2), QStringLiteral("<null>"));
}

TEST_F(RelVeiculosTest, ExpensesAndInternalServicesChangeTheCost) {
    Executa(QStringLiteral("update VEI_FORMULA_LINHA set STATUS = 'A' where LINHA_FORMULA = 4"));
    Executa(QStringLiteral("insert into VEI_DESPESA_VEICULO (EMPRESA, VEICULO, DESPESA, SEQUENCIA, "
                           "DTA_DESPESA_VEICULO, VAL_DESPESA) values (1, 'CER-0001', 1, 1, TO_DATE('20/01/2026', "
                           "'DD/MM/YYYY'), 350)"));
    Opcoes despesas;
    despesas.despesas = true;
    // CER-0001 has no cost on its invoice line, and its usual 40000 is the total taken in its
    // place. With expenses on, the column shows the 350 alone, not 40350.
    EXPECT_EQ(Estoque(despesas).value(1).section(QLatin1Char('|'), 1, 1), QStringLiteral("350"));

    // Puts the chassis of AUR-0001 on the workshop contact, which ties the workshop's work to that
    // vehicle.
    Executa(QStringLiteral("update OFI_ATENDIMENTO set CHASSI = '9ZZDEMO00AUR00001' where CONTATO = 900001"));
    // 15/01 lies after the purchase of 10/01 and before the statement's date of 01/02, so the
    // order falls within the vehicle's time in stock.
    Executa(QStringLiteral("update OFI_ORDEM_SERVICO set DTA_EMISSAO = TO_DATE('15/01/2026', 'DD/MM/YYYY') where "
                           "NRO_OS = 5001"));
    Executa(QStringLiteral("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values "
                           "(1, 1, 'PRE', 'I')"));
    // The service is worth 250 and its quantity is 2, so 500 is to come off the cost. Its type PRE
    // was set up above as internal, 'I'.
    Executa(QStringLiteral("insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ITEM, NRO_LANCAMENTO, TIPO_SERVICO, "
                           "VAL_SERVICO, QUANTIDADE, SITUACAO, TIPO_REQUISICAO) values (1, 1, 5001, 1, 1, 'PRE', 250, "
                           "2, 'N', 1)"));
    Opcoes servicos;
    servicos.servicos = true;
    // 82500 less 2 times 250 gives 82000, and the register form below must reach the same figure.
    EXPECT_EQ(Estoque(servicos).value(0).section(QLatin1Char('|'), 1, 1), QStringLiteral("82000"));
    servicos.datasPassadas = false;
    EXPECT_EQ(Estoque(servicos).value(0).section(QLatin1Char('|'), 1, 1), QStringLiteral("82000"));
    // Called after statements composed with servicos on, so it gives a subselect for the three
    // column texts it receives.
    EXPECT_EQ(funcoes->DesconsideraServicos(QStringLiteral("E"), QStringLiteral("R"), QStringLiteral("C")).left(8),
              QStringLiteral("(SELECT "));
    Opcoes sem;
    // Composed just for its effect on the module: with servicos off in the last statement, the
    // same call now gives the constant 0, which can still be subtracted in SQL.
    Monta(sem);
    EXPECT_EQ(funcoes->DesconsideraServicos(QStringLiteral("E"), QStringLiteral("R"), QStringLiteral("C")),
              QStringLiteral("0"));
}

TEST_F(RelVeiculosTest, AThousandVehiclesGoInTwoBlocks) {
    // Oracle takes at most 1000 entries in one IN list, so a long list is cut into blocks, and a
    // thousand codes already need a second one.
    QStringList codigos;
    for (int i = 0; i < 1000; ++i) {
        codigos.append(QStringLiteral("X%1").arg(i));
    }
    // The one real code goes last, into the second block. Losing that block, or joining the blocks
    // with AND, would leave the result empty.
    codigos[999] = QStringLiteral("AUR-0001");
    Opcoes lista;
    lista.veiculos = codigos.join(QLatin1Char(','));
    const QString sql = Monta(lista);
    EXPECT_EQ(sql.count(QStringLiteral("VV.VEICULO in (")), 2);
    EXPECT_EQ(Estoque(lista).size(), 1);
}

TEST_F(RelVeiculosTest, ThirdPartyStatementFollowsTheStockStatement) {
    // On a fresh module the defaults of the order key and the kind column apply.
    const QString data = DataPSql(QStringLiteral("ORACLE"), Date());
    // This has to come before any call of Monta in the test, since Monta changes what the module
    // uses here. It finds the vehicle sold under V51, with its cost of 40000 and kind S.
    const QString primeiro = funcoes->MontaSQLQtdVeicTerceiros(1, QStringLiteral("1"), QStringLiteral("'V51'"), data,
                                                               QString(), QString(), QString(), QStringLiteral("1"),
                                                               QString());
    EXPECT_EQ(Linhas(QStringLiteral("select VEICULO, INDICA_PROPRIEDADE, VAL_CUSTO_CONTABIL, TIPO from (") + primeiro +
                     QStringLiteral(")")),
              QStringList{QStringLiteral("CER-0001|1|40000|S")});
    Opcoes registro;
    registro.datasPassadas = false;
    // The text is dropped. The call matters because the register form leaves its own order key and
    // kind column in the module, and the next statement picks them up.
    Monta(registro);
    const QString segundo = funcoes->MontaSQLQtdVeicTerceiros(1, QStringLiteral("1"), QStringLiteral("'V51'"), data,
                                                              QString(), QString(), QString(), QStringLiteral("0"),
                                                              QStringLiteral("CER-0001"));
    EXPECT_TRUE(segundo.contains(QStringLiteral(" MAX(CASE")));
    // MAX is put in front of a text the module keeps. A doubled word would mean it was added to a
    // text that already had it.
    EXPECT_FALSE(segundo.contains(QStringLiteral("MAX MAX")));
    EXPECT_EQ(Linhas(QStringLiteral("select VEICULO, DADOS from (") + segundo + QStringLiteral(")")).size(), 1);
    // A second call keeps one MAX.
    EXPECT_FALSE(funcoes->MontaSQLQtdVeicTerceiros(1, QStringLiteral("1"), QStringLiteral("'V51'"), data, QString(),
                                                   QString(), QString(), QStringLiteral("0"), QString())
                     .contains(QStringLiteral("MAX MAX")));
}

TEST_F(RelVeiculosTest, CostingTotalsReadFrozenLinesOnceCosted) {
    // The functions give bare SQL expressions, so these aliases must be the ones that the outer
    // statement gives to the proposal and the vehicle.
    const QString P = QStringLiteral("P");
    const QString V = QStringLiteral("V");
    const QString sql = QStringLiteral("select V.VEICULO, ") + TdmFuncoesGerais::MontaSQLValorCustoHistorico(P, V) +
                        QStringLiteral(", ") + TdmFuncoesGerais::MontaSQLValorCustoPresente(P, V) + QStringLiteral(", ") +
                        TdmFuncoesGerais::MontaSQLValorLucroBruto(P, V) + QStringLiteral(", ") +
                        TdmFuncoesGerais::MontaSQLValorLucroGerencial(P, V) + QStringLiteral(", ") +
                        TdmFuncoesGerais::MontaSQLValorPresenteVenda(P, V) +
                        QStringLiteral(" from VEI_VEICULO V left join VEI_PROPOSTA P on (P.EMPRESA_VEICULO = "
                                       "V.EMPRESA and P.VEICULO = V.VEICULO) where V.VEICULO in ('AUR-0001', 'CER-0001') "
                                       "order by V.VEICULO");
    // After the vehicle come historic cost, present cost, gross profit, managerial profit and
    // present value of the sale. On these rows both profits are the present cost with its sign
    // turned: 82700 gives -82700.
    const QStringList esperado{QStringLiteral("AUR-0001|82200|82700|-82700|-82700|89900"),
                               QStringLiteral("CER-0001|40000|40500|-40500|-40500|52000")};
    EXPECT_EQ(Linhas(sql), esperado);
    // The live lines of the sold vehicle change after its costing: the proposal's figures stay.
    Executa(QStringLiteral("update VEI_VEICULO_CUSTEIO set VAL_HISTORICO = 1, VAL_PRESENTE = 1 where VEICULO = "
                           "'CER-0001'"));
    EXPECT_EQ(Linhas(sql), esperado);
    // An inactive management line still counts there, and nowhere else.
    Executa(QStringLiteral("insert into VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA, VAL_HISTORICO, "
                           "VAL_PRESENTE) values (1, 'AUR-0001', 1, 4, 100, 100)"));
    // Just the managerial profit moves, by the line's 100: -82700 becomes -82800. Both costs and
    // the gross profit leave the inactive line out.
    EXPECT_EQ(Linhas(sql).value(0), QStringLiteral("AUR-0001|82200|82700|-82700|-82800|89900"));
    // The choice between live and frozen lines rests on the proposal's costing date inside the
    // SQL, row by row, so one statement can cover costed and uncosted vehicles.
    EXPECT_TRUE(TdmFuncoesGerais::MontaSQLValorCustoHistorico(P, V).contains(QStringLiteral("P.DTA_CALCULO_CUSTEIO")));
}

TEST_F(RelVeiculosTest, VehicleWithoutCostingLinesCostsNothing) {
    Executa(QStringLiteral("delete from VEI_VEICULO_CUSTEIO where VEICULO = 'AUR-0001'"));
    // In SQL a sum over no rows is null, and a null would spread into any figure computed from it.
    // The expression has to give 0 instead.
    EXPECT_EQ(Linhas(QStringLiteral("select ") +
                     TdmFuncoesGerais::MontaSQLValorCustoHistorico(QStringLiteral("P"), QStringLiteral("V")) +
                     QStringLiteral(" from VEI_VEICULO V left join VEI_PROPOSTA P on (P.VEICULO = V.VEICULO) where "
                                    "V.VEICULO = 'AUR-0001'")),
              QStringList{QStringLiteral("0")});
}

}  // namespace

namespace {

// The inventory of today on the demo database, exported as the report's text file.
TEST_F(RelVeiculosTest, TodaysInventoryExportsTheVehiclesInStockWithTheirCost) {
    ScriptedDialogs dialogos;
    Opcoes hoje;
    hoje.datasPassadas = false;
    hoje.data = Date();
    hoje.situacoes = QStringLiteral("'E01'");
    std::unique_ptr<TClientDataSet> estoque;
    // The call fills the pointer with the open dataset. The test must stop if it fails, because
    // the export dereferences it.
    ASSERT_TRUE(dmConexao->RetornaDataset(estoque, Monta(hoje))) << dmConexao->GetMensagemErro().toStdString();
    // Removes itself with its contents at the end of the test. The file object is declared later,
    // so it is destroyed and closed first.
    QTemporaryDir pasta;
    // Sets the columns of the text file and their order. This and the path have to be in place
    // before GeraTextoRelatorios runs, as it takes neither as an argument.
    funcoes->CamposTabelaMaster = QStringLiteral("'VEICULO','CHASSI','DES_MODELO','VAL_CUSTO_CONTABIL'");
    funcoes->CaminhoeNomeArquivo = pasta.filePath(QStringLiteral("estoque.txt"));
    funcoes->GeraTextoRelatorios(*estoque, false);
    QFile arquivo(funcoes->CaminhoeNomeArquivo);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    // The file is read without text translation, so the \r\n endings are compared as they are. A
    // semicolon follows the last field of a line too, and the cost is written without separators.
    EXPECT_EQ(arquivo.readAll(), QByteArray("VEICULO;CHASSI;DES_MODELO;VAL_CUSTO_CONTABIL;\r\n"
                                            "AUR-0001;9ZZDEMO00AUR00001;Aurora 1.6 Flex Manual;82500;\r\n"));
}

}  // namespace
