// Parameter look-ups and small checks on the embedded database: the CMC-7 parts, the customer's
// state, the inventory ownership code, the maintenance contracts, the module switches, the
// permission function's name and the rental look-ups and consistency report.
#include "../funcoes/FuncoesGeraisNoBanco.h"

namespace {

// The tests call the server object directly instead of going through funcoes. Each inserts the
// rows its question depends on, often asking once before they exist to pin the answer for missing
// data. Functions that warn take a callback, and CallbackGravado keeps the texts in Textos for the
// test to compare.
class ConsultasTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaFuncoes();
        // The server is reached through funcoes, so this has to follow CriaFuncoes. The pointer is
        // borrowed and the fixture does not delete it.
        servidor = funcoes->dmFuncoesGeraisServer;
    }
    TdmFuncoesGeraisServer* servidor = nullptr;
    CallbackGravado callback;
};

TEST_F(ConsultasTest, Cmc7LineInParts) {
    // Six account digits for bank 341: of the ten characters 0000012345 read from the line, the
    // last six are kept, giving 012345.
    Executa(QStringLiteral("insert into GER_CONFIGURACAO_CMC7 (NRO_BANCO, NRO_DIGITOS_CONTA) values (341, 6)"));
    // The starting values are ones the call must overwrite, so a part left unset would show.
    int banco = -1, agencia = -1, cheque = -1;
    QString conta = QStringLiteral("x");
    // Bank 341, agency 1234, cheque 000123, account in positions 23 to 32.
    EXPECT_TRUE(servidor->RetornaCMC7Dividido(QStringLiteral("<34112345<0180001235>900000123456:"), banco, agencia,
                                              cheque, conta));
    EXPECT_EQ(banco, 341);
    EXPECT_EQ(agencia, 1234);
    EXPECT_EQ(cheque, 123);
    EXPECT_EQ(conta, QStringLiteral("012345"));
    // Bank 237 has no row in the configuration. The line is still accepted and its numbers are
    // read, but without a digit count the account comes back empty, replacing the one from the
    // call before.
    EXPECT_TRUE(servidor->RetornaCMC7Dividido(QStringLiteral("<23712345<0180001235>900000123456:"), banco, agencia,
                                              cheque, conta));
    EXPECT_TRUE(conta.isEmpty());  // bank without configuration
    // A letter in the bank number refuses the whole line, and the numbers of the previous call are
    // cleared instead of left behind.
    EXPECT_FALSE(servidor->RetornaCMC7Dividido(QStringLiteral("<3A112345<0180001235>900000123456:"), banco, agencia,
                                               cheque, conta));
    EXPECT_EQ(banco + agencia + cheque, 0);
}

TEST_F(ConsultasTest, CustomerStateOwnershipAndContracts) {
    Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, UF) values (1, 1, 'SP')"));
    // ENDERECO_MALA chooses which address gives the state. Customer 901 has 2 and gets MG from
    // UF_COBRANCA, not RJ. Customer 900 has 1 and no UF_ENTREGA, so the answer falls back to the
    // branch's SP and not to the MG of the other address.
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, UF_ENTREGA, UF_COBRANCA, ENDERECO_MALA, FISJUR) "
                           "values (900, 'A', null, 'MG', 1, 'J'), (901, 'B', 'RJ', 'MG', 2, 'F')"));
    EXPECT_EQ(servidor->RetornaUFCliente(1, 1, 900), QStringLiteral("SP"));
    EXPECT_EQ(servidor->RetornaUFCliente(1, 1, 901), QStringLiteral("MG"));
    // An unknown customer gets the state of the branch too.
    EXPECT_EQ(servidor->RetornaUFCliente(1, 1, 999), QStringLiteral("SP"));

    int cliente = -1;
    QString fisjur = QStringLiteral("x");
    // The limit date is passed as text in the application's date format, so it is built with
    // DateTimeToStr and not written out.
    const QString limite = DateTimeToStr(EncodeDate(2026, 3, 31));
    // With no movement for the vehicle the code is 0 and the customer is set to 0, not left at -1.
    EXPECT_EQ(servidor->RetornaCodPropriedadeVeiculoInventario(1, 1, QStringLiteral("V1"), limite, cliente, fisjur),
              QStringLiteral("0"));
    EXPECT_EQ(cliente, 0);
    Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V21', "
                           "'S', 'S')"));
    // The sale needs its transaction type, the invoice header and the vehicle line, tied by
    // invoice number, series, transaction and counter. The header date of 10/03/2026 is what the
    // limit is compared with.
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, STATUS, CONTATO, CLIENTE, DTA_ENTRADA_SAIDA) values (1, 1, 5, "
                           "'1', 'V21', 1, 'F', 70, 900, TO_DATE('10/03/2026', 'DD/MM/YYYY'))"));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO) values (1, 1, 5, '1', 'V21', 1, 1, 'V1')"));
    // Sold by the limit of 31/03, the vehicle now has code 1, and the buyer and the FISJUR of that
    // customer are returned with it.
    EXPECT_EQ(servidor->RetornaCodPropriedadeVeiculoInventario(1, 1, QStringLiteral("V1"), limite, cliente, fisjur),
              QStringLiteral("1"));
    EXPECT_EQ(cliente, 900);
    EXPECT_EQ(fisjur, QStringLiteral("J"));
    // With the limit at 01/03 the sale of 10/03 has not happened yet, so the code is 0 again
    // although the rows are there.
    EXPECT_EQ(servidor->RetornaCodPropriedadeVeiculoInventario(1, 1, QStringLiteral("V1"),
                                                               DateTimeToStr(EncodeDate(2026, 3, 1)), cliente, fisjur),
              QStringLiteral("0"));

    // Contracts are judged on the processing date, not on the clock. On 15/03/2026 contract 7 is
    // in force because it has no final date, while 8 ended on 28/02.
    Aplicacao->DataProcessamento = EncodeDate(2026, 3, 15);
    Executa(QStringLiteral("insert into OFI_CONTRATO_MANUTENCAO (EMPRESA, REVENDA, CONTRATO, DTA_INICIAL, DTA_FINAL) "
                           "values (1, 1, 7, TO_DATE('01/01/2026', 'DD/MM/YYYY'), null), (1, 1, 8, "
                           "TO_DATE('01/01/2026', 'DD/MM/YYYY'), TO_DATE('28/02/2026', 'DD/MM/YYYY'))"));
    Executa(QStringLiteral("insert into OFI_CONTRATO_CHASSI (EMPRESA, REVENDA, CONTRATO, CHASSI) values (1, 1, 7, "
                           "'CH1'), (1, 1, 8, 'CH1')"));
    EXPECT_EQ(servidor->RetornaContratosManutencao(QStringLiteral("CH1")), QStringLiteral("7"));
    EXPECT_TRUE(servidor->RetornaContratosManutencao(QStringLiteral("CH2")).isEmpty());
}

TEST_F(ConsultasTest, SwitchesOfTheBranch) {
    // Without a parameter row the switch counts as off.
    EXPECT_FALSE(servidor->UsaIntegracaoSimova(1, 1));
    Executa(QStringLiteral("insert into SIM_PARAMETRO (EMPRESA, REVENDA, USA_INTEGRACAO) values (1, 1, 'S')"));
    EXPECT_TRUE(servidor->UsaIntegracaoSimova(1, 1));
    // The two -1 stand for the current branch: the row inserted below for company 1, branch 1 is
    // the one that turns this call to true.
    EXPECT_FALSE(servidor->VuvoduzoLiberado(&callback, -1, -1, true));
    // A callback text carries the dialog type, the separator #$# and then the message.
    EXPECT_EQ(callback.Textos,
              QStringList{QStringLiteral("mtWarning#$#Vuvoduzo não liberado para uso nesta revenda.")});
    Executa(QStringLiteral("insert into VWB_PARAMETRO (EMPRESA, REVENDA, VUVODUZO) values (1, 1, 'S')"));
    EXPECT_TRUE(servidor->VuvoduzoLiberado(&callback, -1, -1, true));
    // The invoice number arrives as text. One that is not a number gives false, with no exception.
    EXPECT_FALSE(servidor->VerificaSeNotaVodida(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("5 or 1=1")));
}

TEST_F(ConsultasTest, PermissionFunctionDescription) {
    Executa(QStringLiteral("insert into GER_FUNCAO (FUNCAO, DES_FUNCAO) values (9101, 'LIBERA DESCONTO')"));
    EXPECT_EQ(servidor->BuscaDescricaoFuncao(9101), QStringLiteral("LIBERA DESCONTO"));
    // An unknown function gives a fixed text, not an empty one, so callers cannot detect it by
    // testing for empty.
    EXPECT_EQ(servidor->BuscaDescricaoFuncao(9102), QStringLiteral("FUNÇÃO NÃO ENCONTRADA"));
}

// Rental invoices of transaction "L01": contact 80 only rentals, contact 81 a rental and a sale.
class LocacaoTest : public ConsultasTest {
protected:
    void SetUp() override {
        ConsultasTest::SetUp();
        Executa(QStringLiteral("insert into LOC_PARAMETRO (EMPRESA, REVENDA, MODELO_NFLOCACAO, MODELO_BLOQUETO, "
                               "METODO_CONSISTE_MOV) values (1, 1, 12, 34, 'A')"));
        // Type 1 adds to the invoice, type 2 subtracts, and type 3 is not billed and so stays out
        // of the sum.
        Executa(QStringLiteral("insert into LOC_TIPO_LANCAMENTO (EMPRESA, REVENDA, TIPO_LANCAMENTO, NATUREZA, FATURAR) "
                               "values (1, 1, 1, 'C', 'S'), (1, 1, 2, 'D', 'S'), (1, 1, 3, 'C', 'N')"));
        Nota(9001, 80, 'O', 150);
        Nota(9002, 80, 'O', 100);
        Nota(9003, 81, 'O', 0);
        // Invoice 9004 has no movements either, but its modality is V, so the report passes over
        // it while 9003 is listed.
        Nota(9004, 81, 'V', 0);
        // 9001: 200 - 50 billed, 30 not billed: consistent. 9002: 120 against 100. 9003: no
        // movements, compared with -1.
        Movimento(1, 9001, 1, 200);
        Movimento(2, 9001, 2, 50);
        Movimento(3, 9001, 3, 30);
        Movimento(4, 9002, 1, 120);
    }
    // Series U, transaction L01 and counter 1 are fixed and must stay the same in Movimento, since
    // together with the number they tie an entry to its invoice.
    void Nota(int numero, int contato, char modalidade, double total) {
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, CONTATO, MODALIDADE, TOT_NOTA_FISCAL) "
                               "values (1, 1, %1, 'U', 'L01', 1, %2, '%3', %4)")
                    .arg(numero)
                    .arg(contato)
                    .arg(QLatin1Char(modalidade))
                    .arg(total));
    }
    // Each arg call fills the lowest placeholder left, so the calls follow the order of the
    // columns and not that of the parameters: the invoice number comes last.
    void Movimento(int movimento, int numero, int tipo, double valor) {
        Executa(QStringLiteral("insert into LOC_CONTRATO_MOVIMENTO (EMPRESA, REVENDA, CONTRATO, MOVIMENTO, "
                               "TIPO_LANCAMENTO, VAL_LANCAMENTO, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                               "TIPO_TRANSACAO, CONTADOR) values (1, 1, 5, %1, %2, %3, %4, 'U', 'L01', 1)")
                    .arg(movimento)
                    .arg(tipo)
                    .arg(valor)
                    .arg(numero));
    }
    // Each row reads as sender, recipient and situation joined by bars: 7|0|L is from user 7 to
    // user 0 in situation L. The subject keeps other messages out.
    QStringList Mensagens() {
        return Linhas(QStringLiteral("select USUARIO_ORIGEM, USUARIO_DESTINO, SITUACAO from GER_MENSAGEM where "
                                     "ASSUNTO = '[INCONSISTÊNCIAS MOVIMENTAÇÕES LOCAÇÕES]' order by DTA_MENSAGEM"));
    }
    // There is no where clause because SetUp stores a single parameter row.
    void Metodo(const QString& metodo) {
        Executa(QStringLiteral("update LOC_PARAMETRO set METODO_CONSISTE_MOV = '%1'").arg(metodo));
    }
};

TEST_F(LocacaoTest, FormModelsOnlyWhenEveryInvoiceIsARental) {
    EXPECT_EQ(servidor->BuscaFormularioNotaLocacao(QStringLiteral("L01"), 80), 12);
    EXPECT_EQ(servidor->BuscaFormularioBloquetoLocacao(QStringLiteral("L01"), 80), 34);
    EXPECT_EQ(servidor->BuscaFormularioNotaLocacao(QStringLiteral("L01"), 81), 0);  // two modalities
    // The text is compared as a value, so no invoice matches it. No invoice gives 0, just as mixed
    // modalities do.
    EXPECT_EQ(servidor->BuscaFormularioNotaLocacao(QStringLiteral("L01' or '1'='1"), 80), 0);
    Executa(QStringLiteral("delete from LOC_PARAMETRO"));
    EXPECT_EQ(servidor->BuscaFormularioBloquetoLocacao(QStringLiteral("L01"), 80), 0);
}

TEST_F(LocacaoTest, ReportListsTheInvoicesOffTheirMovements) {
    servidor->ConsisteMovimentosLocacoes(&callback);
    const QStringList texto = Linhas(QStringLiteral("select MENSAGEM from GER_MENSAGEM"));
    ASSERT_EQ(texto.size(), 1);
    // The comparison covers the whole text, so column widths, line ends and the missing line end
    // after the last border all matter. Invoice 9001 is absent because 200 - 50 equals its total
    // of 150.
    const QString esperado = QStringLiteral(
        "+-----------------------------------------------------+\r\n"
        "|Inconsistências de movimentações de locações         |\r\n"
        "+------+------+--------------+-------+--------+-------+\r\n"
        "| Emp. | Rev. | Nota         | Série | Trans. | Cont. |\r\n"
        "+------+------+--------------+-------+--------+-------+\r\n"
        "| 1    | 1    | 9002         | U     | L01    | 1     |\r\n"
        "| 1    | 1    | 9003         | U     | L01    | 1     |\r\n"
        "+------+------+--------------+-------+--------+-------+");
    EXPECT_EQ(texto.first(), esperado);  // a short report carries no size notice
    EXPECT_EQ(Mensagens(), QStringList{QStringLiteral("7|0|L")});
    // Method A both stores the message and warns.
    EXPECT_EQ(callback.Textos.size(), 1);
    EXPECT_TRUE(callback.Textos.first().startsWith(QStringLiteral("mtWarning#$#Encontrada inconsistências")));
}

TEST_F(LocacaoTest, MethodsChooseSituationAndWarning) {
    struct Caso {
        const char* metodo;
        const char* situacao;  // empty: no message
        bool aviso;
    };
    // Method A is covered by the test above. Here E stores without warning, L stores in situation
    // N and warns, N stores silently, and D and the unknown X do nothing.
    for (const Caso& caso : {Caso{"E", "L", false}, Caso{"L", "N", true}, Caso{"N", "N", false},
                             Caso{"D", "", false}, Caso{"X", "", false}}) {
        SCOPED_TRACE(caso.metodo);
        // The message and the warning of the previous method must go first, or they would be
        // counted for this one.
        Executa(QStringLiteral("delete from GER_MENSAGEM"));
        callback.Textos.clear();
        Metodo(QString::fromLatin1(caso.metodo));
        servidor->ConsisteMovimentosLocacoes(&callback);
        const QString situacao = QString::fromLatin1(caso.situacao);
        EXPECT_EQ(Mensagens(), situacao.isEmpty() ? QStringList() : QStringList{QStringLiteral("7|0|") + situacao});
        EXPECT_EQ(callback.Textos.size(), caso.aviso ? 1 : 0);
    }
}

TEST_F(LocacaoTest, PendingReportReplacedOnlyWhenAlone) {
    // The placeholder is the day, which gives two old messages different dates. Sender, recipient,
    // subject and situation L are those of a report still pending.
    const QString antiga = QStringLiteral(
        "insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM, SITUACAO) values "
        "(TO_DATE('0%1/01/2020', 'DD/MM/YYYY'), 7, 0, '[INCONSISTÊNCIAS MOVIMENTAÇÕES LOCAÇÕES]', 'antiga', 'L')");
    Executa(antiga.arg(1));
    // A single pending report is removed when the new one is stored.
    servidor->ConsisteMovimentosLocacoes(&callback);
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from GER_MENSAGEM where MENSAGEM = 'antiga'")),
              QStringList{QStringLiteral("0")});
    Executa(QStringLiteral("delete from GER_MENSAGEM"));
    Executa(antiga.arg(1));
    Executa(antiga.arg(2));
    // With two pending neither is removed, so the new report makes three.
    servidor->ConsisteMovimentosLocacoes(&callback);
    EXPECT_EQ(Mensagens().size(), 3);
}

TEST_F(LocacaoTest, LongReportIsCutWithNotice) {
    // A table line takes 55 characters plus the line end. These 40 invoices without movements,
    // with 9002 and 9003, make 42 lines or 2394 characters, well past the limit.
    for (int i = 0; i < 40; ++i) {
        Nota(9100 + i, 82, 'O', 10);
    }
    servidor->ConsisteMovimentosLocacoes(&callback);
    const QString texto = Linhas(QStringLiteral("select MENSAGEM from GER_MENSAGEM")).value(0);
    EXPECT_TRUE(texto.endsWith(QStringLiteral("\r\nResultado maior que o tamanho permitido...")));
    // The report is cut at 1956 characters. The line end adds 2 and the notice 42, which makes
    // exactly 2000.
    EXPECT_EQ(texto.size(), 1956 + 2 + QStringLiteral("Resultado maior que o tamanho permitido...").size());
}

}  // namespace
