// Checks for automaker programs, vehicle sales, the workshop, the cash desk and purchase budgets,
// on the demo rows.
#include <QLineEdit>

#include "FuncoesGeraisNoBanco.h"
#include "platform/datetime/DateTime.h"

namespace {

// Each test seeds or changes rows with SQL, calls one or more methods of TdmFuncoesGerais, and
// compares the rows left behind, the returned values or the dialog texts with fixed expectations.
// The fixture gives every test its own pair of modules on top of the base class's set-up. Several
// tests also depend on the shared Aplicacao object, whose brand, user group and processing date
// they set before the call. Within a test the order of calls matters, because later checks build
// on the rows and module state that earlier calls left.
class VerificacoesTest : public ConexaoDeTeste {
protected:
    VerificacoesTest() : ConexaoDeTeste(true) {}
    // The base set-up runs first, so the modules are made when the base has finished its own
    // preparation.
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
    }
    // The modules are released by hand because members would otherwise live until the fixture's
    // destructor, which runs after TearDown and so after the base has taken down its part.
    void TearDown() override {
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }

    // As a plain member this exists before SetUp and outlives TearDown, so it also covers dialogs
    // raised while the modules are made or released.
    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
};

// Two counter lines of 1.5 units each, taken from two incoming lines; the second line's raise fails.
TEST_F(VerificacoesTest, CounterLineWhoseRaiseFailedStaysForTheNextClosing) {
    // The contact has the same date, 10 March 2026, that is later passed to the closing.
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, CLIENTE) values (1, 1, "
                           "910001, TO_DATE('10/03/2026', 'DD/MM/YYYY'), 702)"));
    // Order 1 uses stock item 13 and order 2 uses item 14. Each incoming line starts with a
    // balance of 10, so one successful raise by 1.5 gives 11.5.
    for (int ordem : {1, 2}) {
        Executa(QStringLiteral("insert into PEC_PECA_DUAS_TRIBUTACOES (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ITEM_ESTOQUE, ORDEM_ITEM_NF, QTDE_SALDO) "
                               "values (1, 1, 4401, '1', 'P21', 1, %1, %2, 10)")
                    .arg(12 + ordem)
                    .arg(ordem));
        // The columns ending in _E repeat the key of the incoming line above (invoice 4401, series
        // 1, P21, counter 1 and the line order). They tell the closing which balance each counter
        // line belongs to.
        Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, QUANTIDADE, "
                               "SITUACAO, EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, "
                               "SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 1, 910001, "
                               "%1, 1.5, 'N', 1, 1, 4401, '1', 'P21', 1, %2)")
                    .arg(12 + ordem)
                    .arg(ordem));
    }
    // Two rows of the same cash desk: each line is still taken once.
    Executa(QStringLiteral("insert into FAT_FRENTE_CAIXA (EMPRESA, REVENDA, CONTATO, SEQUENCIA, CAIXA) values (1, 1, 1, 1, 3)"));
    // If the closing handled a counter line once per cash desk row, the first balance would end at
    // 13 (10 + 1.5 + 1.5) instead of 11.5.
    Executa(QStringLiteral("insert into FAT_FRENTE_CAIXA (EMPRESA, REVENDA, CONTATO, SEQUENCIA, CAIXA) values (1, 1, 2, 1, 3)"));
    // The condition on OLD.ORDEM_ITEM_NF lets the first line's update pass and stops only the
    // second. The abort undoes the failing statement alone, so it does not by itself take back the
    // work done for the first line.
    Executa(QStringLiteral("create trigger FALHA_SALDO before update on PEC_PECA_DUAS_TRIBUTACOES when "
                           "OLD.ORDEM_ITEM_NF = 2 begin select raise(abort, 'saldo bloqueado'); end"));

    funcoes->VerificaAtendemintosBalcaoPendentes(QStringLiteral("3"), EncodeDate(2026, 3, 10));

    // One failing line must not hold back the other: the first is raised to 11.5 while the second
    // keeps its 10.
    EXPECT_EQ(Linhas(QStringLiteral("select ORDEM_ITEM_NF, QTDE_SALDO from PEC_PECA_DUAS_TRIBUTACOES where "
                                    "NUMERO_NOTA_FISCAL = 4401 order by ORDEM_ITEM_NF")),
              (QStringList{QStringLiteral("1|11.5"), QStringLiteral("2|10")}));
    // A counter line goes away only once its balance has been raised. The second stays, since
    // deleting it would lose the 1.5 units still owed to the stock.
    EXPECT_EQ(Linhas(QStringLiteral("select ORDEM_ITEM_NF_E from PEC_PECA_BALCAO where ATENDE_BALCAO = 910001")),
              QStringList{QStringLiteral("2")});
    // The failure is written to the log as a single row and does not leave the call as an
    // exception, which would have ended the test at the call itself.
    EXPECT_EQ(Linhas(QStringLiteral("select FORMULARIO, MENSAGEM from GER_LOG_ERRO")),
              QStringList{QStringLiteral("Encerramento do Caixa|Erro ao atualizar a quantidade de saldo da tabela "
                                         "PEC_PECA_DUAS_TRIBUTACOES")});
    // Another cash desk's closing takes nothing.
    Executa(QStringLiteral("drop trigger FALHA_SALDO"));
    // The trigger is already gone, so only the desk number can be what keeps the remaining line in
    // place here.
    funcoes->VerificaAtendemintosBalcaoPendentes(QStringLiteral("4"), EncodeDate(2026, 3, 10));
    EXPECT_EQ(Conta(QStringLiteral("PEC_PECA_BALCAO where ATENDE_BALCAO = 910001")), 1);
    // Same desk and date as the first closing: the line left behind is picked up without any
    // further preparation.
    funcoes->VerificaAtendemintosBalcaoPendentes(QStringLiteral("3"), EncodeDate(2026, 3, 10));
    EXPECT_EQ(Conta(QStringLiteral("PEC_PECA_BALCAO where ATENDE_BALCAO = 910001")), 0);
    // 10 + 1.5 gives 11.5, so the failed attempt added nothing and the repeat added the quantity
    // once.
    EXPECT_EQ(Linhas(QStringLiteral("select QTDE_SALDO from PEC_PECA_DUAS_TRIBUTACOES where ORDEM_ITEM_NF = 2")),
              QStringList{QStringLiteral("11.5")});
}

TEST_F(VerificacoesTest, SalesforceStatusIsBound) {
    // The order row below has no company or branch, only NUMERO_DN. This row ties branch 1.1 to
    // DN77 and so lets the call find the order.
    Executa(QStringLiteral("insert into FOR_PARAMETRO (EMPRESA, REVENDA, NUMERO_DN, UTILIZA_SALES_FORCE) values (1, 1, "
                           "'DN77', 'S')"));
    Executa(QStringLiteral("insert into FOR_SALES_PEDIDO (NUMERO_DN, NUMERO_PEDIDO_DMS, STATUS) values ('DN77', 3001, "
                           "'Open')"));
    // "Entrega" is translated, not stored: the row must end as Billed, with the sending status A
    // and a delivery date filled in.
    funcoes->AtualizaPedidoSalesFord(1, 1, 3001, QStringLiteral("Entrega"));
    EXPECT_EQ(Linhas(QStringLiteral("select STATUS, STATUS_ENVIO, DATA_ENTREGA is not null from FOR_SALES_PEDIDO")),
              QStringList{QStringLiteral("Billed|A|1")});
    // A status without a translation is stored as given. The apostrophe would close the literal if
    // the text were pasted into the statement, so an exact copy in the row shows that it travels
    // as a value.
    funcoes->AtualizaPedidoSalesFord(1, 1, 3001, QStringLiteral("It's'); delete from X; --"));
    EXPECT_EQ(Linhas(QStringLiteral("select STATUS from FOR_SALES_PEDIDO")),
              QStringList{QStringLiteral("It's'); delete from X; --")});
    EXPECT_EQ(Conta(QStringLiteral("FOR_PARAMETRO")), 1);

    // The parameter row already says S, so the answer is false because of the brand, which becomes
    // FORD only on the next line.
    EXPECT_FALSE(funcoes->UtilizaSalesForceFord());
    Aplicacao->SetMarca(QStringLiteral("FORD"));
    EXPECT_TRUE(funcoes->UtilizaSalesForceFord());
    Executa(QStringLiteral("update FOR_PARAMETRO set UTILIZA_SALES_FORCE = 'N'"));
    // The row now says N, yet the same module still answers true: a change to the parameter does
    // not reach a module that has already answered. UtilizaAgendaOnlineFCA behaves differently and
    // sees such a change at once.
    EXPECT_TRUE(funcoes->UtilizaSalesForceFord());
}

TEST_F(VerificacoesTest, LinkedTransactionsOfTheVehiclesLastInvoice) {
    // The text starts non-empty so that the check below proves the method clears it on success.
    QString mensagem = QStringLiteral("x");
    EXPECT_TRUE(funcoes->VerificaTransacoesVinculadas(1, QStringLiteral("CER-0001"), QStringLiteral("V52"), mensagem));
    EXPECT_TRUE(mensagem.isEmpty());
    // Without a linked type there is nothing to compare, and the call above passed. This one row
    // is the only difference before the same call fails.
    Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO_VINCULADA (TIPO_TRANSACAO, TIPO_TRANSACAO_VINCULADA) values "
                           "('V52', 'V11')"));
    EXPECT_FALSE(funcoes->VerificaTransacoesVinculadas(1, QStringLiteral("CER-0001"), QStringLiteral("V52"), mensagem));
    // Only the start and the end of the message are compared; the invoice details between them are
    // left open.
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Nota do tipo [V52] está vinculada as seguintes transações:\r\n\r\n"
                                                   "[V11] Compra de veiculo novo para revenda\r\n\r\nÚltima nota "
                                                   "emitida para o veículo [CER-0001]:\r\n-Nota: 7101\r\n")))
        << mensagem.toStdString();
    EXPECT_TRUE(mensagem.endsWith(QStringLiteral("*VERIFIQUE O CADASTRO DE TIPOS DE TRANSAÇÃO*\r\n")));
    // The link still exists, so this success shows that the result depends on the vehicle and not
    // on the transaction type alone.
    EXPECT_TRUE(funcoes->VerificaTransacoesVinculadas(1, QStringLiteral("AUR-0001"), QStringLiteral("V52"), mensagem));
    // Taken as part of the condition, this text would match every row. Taken as a value it names
    // no vehicle, and the check passes.
    EXPECT_TRUE(funcoes->VerificaTransacoesVinculadas(1, QStringLiteral("X' or '1'='1"), QStringLiteral("V52"), mensagem));
}

TEST_F(VerificacoesTest, SmallAnswers) {
    // "Pneu" shares the description of parts, while an unknown category and an empty one both fall
    // back to "Item". The texts are read as UTF-8 because of the accents.
    for (const auto& [categoria, descricao] : std::initializer_list<std::pair<const char*, const char*>>{
             {"A", "Acessórios"}, {"Pneu", "Peças"}, {"V", "Veículos"}, {"Z", "Item"}, {"", "Item"}}) {
        EXPECT_EQ(TdmFuncoesGerais::PegaDescricaoCategoria(QString::fromUtf8(categoria)), QString::fromUtf8(descricao));
    }
    EXPECT_EQ(funcoes->BuscaProximoNroLancamento(900001), 2);
    // With nothing recorded under the number, counting starts at 1; the number above already has
    // an entry and gets 2.
    EXPECT_EQ(funcoes->BuscaProximoNroLancamento(123), 1);
    TClientDataSet contas;
    contas.FieldDefs.Add(QStringLiteral("CODIGO"), ftString, 10);
    contas.FieldDefs.Add(QStringLiteral("VALOR"), ftFloat);
    contas.CreateDataSet();
    for (const auto& [codigo, valor] : {std::pair{"1.1", 100.0}, std::pair{"1.2", -100.0}}) {
        contas.Append();
        contas.FieldByName(QStringLiteral("CODIGO")).SetAsString(QString::fromLatin1(codigo));
        contas.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valor);
        contas.Post();
    }
    // The 100 stored for 1.1 comes back as -100. The next call reads 1.2 through the other data
    // set argument, where the stored -100 must not be flipped to a positive value.
    EXPECT_EQ(TdmFuncoesGerais::Dravik_ObtemValorContaNegativa(nullptr, nullptr, QStringLiteral("1.1"), &contas), -100);
    EXPECT_EQ(TdmFuncoesGerais::Dravik_ObtemValorContaNegativa(nullptr, &contas, QStringLiteral("1.2"), nullptr), -100);
    // A code that is not in the data set gives 0 and no error.
    EXPECT_EQ(TdmFuncoesGerais::Dravik_ObtemValorContaNegativa(nullptr, &contas, QStringLiteral("9"), nullptr), 0);
    QLineEdit edit;
    edit.setText(QStringLiteral("1.234,50"));
    // The edit alone is enough, without data sets or code. Its text has a dot for thousands and a
    // comma for decimals, so 1.234,50 is read as 1234.5 and returned negative.
    EXPECT_EQ(TdmFuncoesGerais::Dravik_ObtemValorContaNegativa(&edit, nullptr, QString(), nullptr), -1234.5);
}

// The texts fill the warning as they are: a "%" in one of them is not a place of the message.
TEST_F(VerificacoesTest, LaunchMenuPermissionOfTheBranch) {
    // The group belongs to the shared application object, so it is kept here and put back at the
    // end. The EXPECT checks in between do not stop the test when they fail, so the restoring line
    // is still reached.
    const int grupo = Aplicacao->GrupoUsu;
    Aplicacao->GrupoUsu = 3;
    // The right is given for branch 2 only. The two calls below use the same menu and differ in
    // the branch, giving one silent success and one refusal with a warning.
    Executa(QStringLiteral("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (%1, 4711, 1, 2)")
                .arg(Aplicacao->Usuario));
    EXPECT_TRUE(funcoes->PermissaoMenuLancamentos(4711, 1, 2, 55, QStringLiteral("D1"), QStringLiteral("Título"),
                                                  QStringLiteral("Pagar"), QStringLiteral("pagamento")));
    EXPECT_TRUE(dialogos.Shown().empty());
    // Filling the message through a chain of arg calls could take the inserted %5 for a marker and
    // replace it with a later text.
    EXPECT_FALSE(funcoes->PermissaoMenuLancamentos(4711, 1, 1, 55, QStringLiteral("D%5"), QStringLiteral("Título"),
                                                   QStringLiteral("Pagar"), QStringLiteral("pagamento")));
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Para consultar o Título [55-D%5] da revenda 1.1 é necessário ter permissão no menu "
                             "Financeiro > Lançamentos > Pagar na revenda do pagamento."));
    Aplicacao->GrupoUsu = grupo;
}

TEST_F(VerificacoesTest, OnlineSchedulingOfTheFcaBrandsAndMonthlyMileage) {
    Executa(QStringLiteral("insert into FCA_PARAMETRO (EMPRESA, REVENDA, UTILIZA_AGENDAMENTO_ONLINE_FCA) values (%1, %2, "
                           "'S')")
                .arg(Aplicacao->Empresa)
                .arg(Aplicacao->Revenda));
    const QString marca = Aplicacao->Marca();
    // The parameter is S for the current branch during the whole loop, so the false for FORD comes
    // from the brand alone.
    for (const auto& [nome, usa] : {std::pair{"JEEP", true}, {"FIAT", true}, {"CHRY", true}, {"FORD", false}}) {
        Aplicacao->SetMarca(QString::fromLatin1(nome));
        EXPECT_EQ(funcoes->UtilizaAgendaOnlineFCA(), usa) << nome;
    }
    // The loop ends on FORD, which answers false anyway. Without going back to FIAT the next check
    // would say nothing about the parameter.
    Aplicacao->SetMarca(QStringLiteral("FIAT"));
    Executa(QStringLiteral("update FCA_PARAMETRO set UTILIZA_AGENDAMENTO_ONLINE_FCA = 'N'"));
    EXPECT_FALSE(funcoes->UtilizaAgendaOnlineFCA()) << "read at every call";
    Aplicacao->SetMarca(marca);
    // The average runs up to the processing date, not today's date, which keeps the results below
    // fixed.
    Aplicacao->DataProcessamento = EncodeDate(2026, 7, 1);
    // 181 days divided by 30 give 6.03 months, and 9050 divided by that gives 1500.
    EXPECT_EQ(funcoes->CalculaKmMedia(EncodeDate(2026, 1, 1), 9050), 1500) << "181 days are 6.03 months";
    // From 20 June to 1 July are 11 days. Without the lower limit of one month, 900 would be
    // divided by 0.37 and grow to about 2450.
    EXPECT_EQ(funcoes->CalculaKmMedia(EncodeDate(2026, 6, 20), 900), 900) << "less than a month counts as one";
}

TEST_F(VerificacoesTest, BudgetAvailableValue) {
    Executa(QStringLiteral("insert into GMA_ORCAMENTO (EMPRESA, REVENDA, ORCAMENTO, STATUS) values (1, 1, 50, 'P')"));
    // The amount is stored with supplier 0, while the calls ask for supplier 505, so a row with
    // supplier 0 must serve here too.
    Executa(QStringLiteral("insert into GMA_ORCAMENTO_VALORES (EMPRESA, REVENDA, ORCAMENTO, ORIGEM, DEPARTAMENTO, "
                           "FORNECEDOR, VALOR) values (1, 1, 50, 7, 10, 0, 1000)"));
    // The sign is held in NATUREZA and VALOR is positive: this entry takes 100 away and the next
    // one gives 30 back.
    Executa(QStringLiteral("insert into GMA_ORCAMENTO_LCTOS (EMPRESA, REVENDA, ORCAMENTO, LANCAMENTO, ORIGEM, "
                           "DEPARTAMENTO, NATUREZA, VALOR) values (1, 1, 50, 1, 7, 10, '-', 100)"));
    Executa(QStringLiteral("insert into GMA_ORCAMENTO_LCTOS (EMPRESA, REVENDA, ORCAMENTO, LANCAMENTO, ORIGEM, "
                           "DEPARTAMENTO, NATUREZA, VALOR) values (1, 1, 50, 2, 7, 10, '+', 30)"));
    Executa(QStringLiteral("insert into FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, PROCESSO_AUTOMATICO_SALDO) values (1, 1, "
                           "7, 'S')"));
    Executa(QStringLiteral("insert into GMA_SOLICITACAO (NRO_SOLICITACAO, EMPRESA, REVENDA, ORCAMENTO, ORIGEM, "
                           "DEPARTAMENTO, FORNECEDOR) values (1, 1, 1, 50, 7, 10, 505)"));
    // The open request reserves 4 x 25 = 100, although no entry has been posted for it.
    Executa(QStringLiteral("insert into GMA_SOLICITACAO_MATERIAL (NRO_SOLICITACAO, SEQUENCIA, SITUACAO, VALOR_UNITARIO, "
                           "QTD_SOLICITADA) values (1, 1, 2, 25, 4)"));
    int orcamento = 0;
    // 1000 - 100 + 30 - 100 = 830. The last argument works both ways: it goes in as 0, leaving the
    // budget open, and comes back as the budget found.
    EXPECT_DOUBLE_EQ(funcoes->VerificarValorDisponivelEmpenho(7, 10, 505, orcamento), 830);
    EXPECT_EQ(orcamento, 50);
    // No budget 51 exists. The call must respect the number given and not fall back to 50, and it
    // resets the argument to 0 to report that nothing was found.
    orcamento = 51;
    EXPECT_DOUBLE_EQ(funcoes->VerificarValorDisponivelEmpenho(7, 10, 505, orcamento), 0);
    EXPECT_EQ(orcamento, 0);
}

TEST_F(VerificacoesTest, DiagnosticCodesOfTheWorkshopOrder) {
    // Only the fields are defined here. Unlike salvos, this data set is not created by the test,
    // so CarregaGridDTC has to open it before filling it.
    TClientDataSet grade;
    grade.FieldDefs.Add(QStringLiteral("TIPO_DTC"), ftInteger);
    grade.FieldDefs.Add(QStringLiteral("DESCRICAO"), ftString, 40);
    for (int i = 1; i <= 6; ++i) {
        grade.FieldDefs.Add(QStringLiteral("DTC%1").arg(i), ftString, 10);
    }
    TClientDataSet salvos;
    for (const char* campo : {"EMPRESA", "REVENDA", "NRO_OS", "TIPO_DTC", "LINHA", "SEQUENCIA"}) {
        salvos.FieldDefs.Add(QString::fromLatin1(campo), ftInteger);
    }
    for (int i = 1; i <= 6; ++i) {
        salvos.FieldDefs.Add(QStringLiteral("COD_DTC_%1").arg(i), ftString, 10);
    }
    salvos.CreateDataSet();
    funcoes->CarregaGridDTC(grade, salvos, true);
    // The grid has its seven rows even though nothing is saved yet; the steps below find them by
    // TIPO_DTC.
    EXPECT_EQ(grade.RecordCount(), 7);
    EXPECT_FALSE(funcoes->VerificaDTC(grade));
    grade.Locate(QStringLiteral("TIPO_DTC"), 4);
    grade.Edit();
    grade.FieldByName(QStringLiteral("DTC1")).SetAsString(QStringLiteral("B1234"));
    grade.Post();
    // A code in the type 4 row is not enough for VerificaDTC, whereas the type 6 row further down
    // is.
    EXPECT_FALSE(funcoes->VerificaDTC(grade));
    // Of the seven grid rows only the one with a code is saved. With 2 as the last argument the
    // saved row gets sequence 1; with -1 further down the sequence stays null.
    funcoes->AtualizaDTC(grade, salvos, 5001, 2);
    ASSERT_EQ(salvos.RecordCount(), 1);
    EXPECT_EQ(salvos.FieldByName(QStringLiteral("SEQUENCIA")).AsInteger(), 1);
    // The row is located again so that the edit does not depend on where AtualizaDTC left the
    // cursor.
    grade.Locate(QStringLiteral("TIPO_DTC"), 4);
    grade.Edit();
    grade.FieldByName(QStringLiteral("DTC1")).SetAsString(QString());
    grade.Post();
    grade.Locate(QStringLiteral("TIPO_DTC"), 6);
    grade.Edit();
    // The code goes into the second column with the first left empty, so a row counts as filled
    // whichever of the two holds the code.
    grade.FieldByName(QStringLiteral("DTC2")).SetAsString(QStringLiteral("U0100"));
    grade.Post();
    EXPECT_TRUE(funcoes->VerificaDTC(grade));
    // The type 4 row saved earlier must disappear because its code was cleared. Saving therefore
    // replaces the old rows and does not add to them: one row remains, now of type 6.
    funcoes->AtualizaDTC(grade, salvos, 5001, -1);
    ASSERT_EQ(salvos.RecordCount(), 1);
    EXPECT_EQ(salvos.FieldByName(QStringLiteral("TIPO_DTC")).AsInteger(), 6);
    EXPECT_TRUE(salvos.FieldByName(QStringLiteral("SEQUENCIA")).IsNull());
}

}  // namespace

namespace {

TEST_F(VerificacoesTest, GateReleaseOfTheSoldVehicle) {
    TDateTime liberacao = 0;
    EXPECT_FALSE(funcoes->PortariaLiberada(3001, 1, 1, liberacao));
    // The release is looked up from proposal 3001, and this ties invoice 7101 to contact 900002
    // for that search. Before this and the gate row below, the answer is false.
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 900002 where NUMERO_NOTA_FISCAL = 7101"));
    Executa(QStringLiteral("insert into GER_PORTARIA (EMPRESA, REVENDA, OPERACAO, SITUACAO) values (1, 1, 60101, 'S')"));
    EXPECT_TRUE(funcoes->PortariaLiberada(3001, 1, 1, liberacao));
    // The inserted gate row carries no date, so the date returned comes from the demo rows.
    EXPECT_EQ(liberacao, EncodeDate(2026, 2, 25));
    Executa(QStringLiteral("update GER_PORTARIA set SITUACAO = 'N'"));
    EXPECT_FALSE(funcoes->PortariaLiberada(3001, 1, 1));
}

TEST_F(VerificacoesTest, OlderIdenticalVehicleInStock) {
    // The model, colour and purchase date are what make this vehicle a candidate: it was bought on
    // 1 December 2025 and is meant to be older than AUR-0001.
    Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, CHASSI, MODELO, COR, SITUACAO, "
                           "DTA_COMPRA_FABRICA) values (1, 'AUR-0000', '9ZZDEMO00AUR00000', 'AUR16', 'PRATA', 'E01', "
                           "TO_DATE('01/12/2025', 'DD/MM/YYYY'))"));
    // Both chassis get the same manufacturing and model years, so the years cannot set the two
    // vehicles apart.
    for (const char* chassi : {"9ZZDEMO00AUR00000", "9ZZDEMO00AUR00001"}) {
        Executa(QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (CHASSI, ANO_FABRICACAO, ANO_MODELO) values ('%1', "
                               "2025, 2026)")
                    .arg(QString::fromLatin1(chassi)));
    }
    QString anterior;
    EXPECT_TRUE(funcoes->ExisteVeiculosMaisAntigos(1, 1, 3003, QStringLiteral("AUR-0001"), anterior));
    EXPECT_EQ(anterior, QStringLiteral("AUR-0000"));
    // Held by another proposal of the branch.
    Executa(QStringLiteral("insert into VEI_PROPOSTA (EMPRESA, PROPOSTA, REVENDA, VEICULO, SITUACAO) values (1, 3002, 1, "
                           "'AUR-0000', '1')"));
    // The proposal asking is 3003 and the one holding the vehicle is 3002. The older vehicle is
    // then no longer on offer, and the name left from the previous call must be cleared.
    EXPECT_FALSE(funcoes->ExisteVeiculosMaisAntigos(1, 1, 3003, QStringLiteral("AUR-0001"), anterior));
    EXPECT_TRUE(anterior.isEmpty());
}

TEST_F(VerificacoesTest, InspectionChecklistOfTheOrdersKits) {
    // The parts of the order have no kit yet, so there is no checklist to write and the call
    // reports false. The same arguments succeed below, once the rows exist.
    EXPECT_FALSE(funcoes->GravaCheckListInspecao(5002, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
                                                 QStringLiteral("N")));
    // The chain runs from the order's parts to kit 5, from there to the kit's checklist lines and
    // on to the checklist text. The rows added below complete it.
    Executa(QStringLiteral("update OFI_PECA_OS set KIT = 5 where NRO_OS = 5002"));
    Executa(QStringLiteral("insert into PEC_KIT (EMPRESA, KIT, DES_KIT, VERSAO_CHECKLIST) values (1, 5, 'Revisao 10 mil', "
                           "'v2')"));
    Executa(QStringLiteral("insert into PEC_CHECKLIST (EMPRESA, CHECKLIST, TIPO, DES_CHECKLIST) values (1, 1, '0', "
                           "'Luzes do painel')"));
    Executa(QStringLiteral("insert into PEC_KIT_CHECKLIST (EMPRESA, KIT, ORDEM, CHECKLIST) values (1, 5, 1, 1)"));
    EXPECT_TRUE(funcoes->GravaCheckListInspecao(5002, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
                                                QStringLiteral("N")));
    // The result stays in a data set of the module. The cursor is moved to the first row because
    // the call may leave it elsewhere.
    TClientDataSet& relatorio = *funcoes->cdsRelCheckListInspecao;
    relatorio.First();
    // Type 0 of the checklist row is shown as a readable heading.
    EXPECT_EQ(relatorio.FieldByName(QStringLiteral("DES_TIPO")).AsString(), QStringLiteral("INSPEÇÃO INTERNA"));
    EXPECT_EQ(relatorio.FieldByName(QStringLiteral("NRO_OS")).AsInteger(), 5002);
    EXPECT_EQ(relatorio.FieldByName(QStringLiteral("VERSAO_CHECKLIST")).AsString(), QStringLiteral("v2"));
}

}  // namespace
