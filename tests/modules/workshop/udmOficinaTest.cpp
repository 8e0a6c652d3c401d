// The workshop pair over the demo database: reopening the order of a returned invoice, all or
// nothing, and the automakers' status rows of an order.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../parts/PecasNoBanco.h"
#include "modules/workshop/udmOficina.h"
#include "modules/workshop/udmOficinaServer.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/FormatSettings.h"

namespace {

// Exercises the workshop module on the demo database in two areas: reopening an order whose
// invoice was cancelled, and writing an order's status rows or full export for the automaker.
// Tests choose the brand with Aplicacao->SetMarca, adjust the rows with Executa, act through
// Reabre or Integra, and compare table contents read back as bar-joined text. Reopening runs in a
// transaction owned by the caller, while Integra is called without one and reports failures in a
// log file. SINNissan adds the rows of one complete Nissan order to the same fixture.
class Oficina : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        // The integration log is looked for in this temporary folder, so the path is set before
        // the module exists and any test can fail an integration without touching a real program
        // folder.
        Aplicacao->PastaExecutavel = pasta.path();
        CriaPeca();
        oficina = std::make_unique<TdmOficina>();
    }
    void TearDown() override {
        oficina.reset();
        PecasNoBanco::TearDown();
    }
    static TSQLConnection& Conexao() { return *dmConexao->SQLConnection; }
    // Reopens inside a transaction of the caller, committed when the call answers true.
    bool Reabre(int contato, const char* tipo, const QString& lista = QString()) {
        // The transaction belongs to the caller, so the module only answers whether it succeeded
        // and the rollback here is what undoes a half-finished reopening. User 7 and the date
        // 10/03/2026 passed below turn up again in the follow-up row the first test checks.
        Conexao().StartTransaction();
        const bool feito = oficina->ReabreOSNotaCancelada(&Conexao(), 1, 1, contato, 7, QString::fromLatin1(tipo),
                                                          QStringLiteral("ORACLE"), lista, EncodeDate(2026, 3, 10),
                                                          QString(), false);
        if (feito) {
            Conexao().Commit();
        } else {
            Conexao().Rollback();
        }
        return feito;
    }
    void Integra(const char* nroOS, bool flag = false) {
        oficina->IntegraOSMontadora(QStringLiteral("1"), QStringLiteral("1"), QString::fromLatin1(nroOS), flag);
    }
    QStringList Status(const char* tabela = "ITC_OS_RENAULT") {
        // Rows written within the same second share DTA_INCLUSAO, so rowid breaks the tie in order
        // of insertion. A null protocol is shown as a dash.
        return Linhas(QStringLiteral("select TIPO, coalesce(PROTOCOLO_RETORNO, '-') from %1 order by DTA_INCLUSAO, "
                                     "rowid")
                          .arg(QLatin1String(tabela)));
    }
    // A second workshop order: contact, order number, order situation, closing date.
    void Ordem(int contato, int nroOS, int situacao, const char* encerramento = "null") {
        // The markers follow the column list, so the order number fills %1 and the contact %2, the
        // reverse of the parameters. The closing date is placed unquoted as an SQL expression,
        // which is why the default is the word null and callers pass a whole TO_DATE call.
        Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, "
                               "DTA_ENCERRAMENTO) values (1, 1, %1, %2, %3, %4)")
                    .arg(nroOS)
                    .arg(contato)
                    .arg(situacao)
                    .arg(QLatin1String(encerramento)));
    }

    QTemporaryDir pasta;
    std::unique_ptr<TdmOficina> oficina;
};

TEST_F(Oficina, ReopensTheDemoOrderClosedByItsInvoice) {
    // The remaining checks read what a committed reopening left behind, so there is no point in
    // going on if it failed.
    ASSERT_TRUE(Reabre(900003, "E"));

    // An x stands for a column that is now null: the closing date and the external closing user
    // must be emptied, not just the situation set back to 1.
    EXPECT_EQ(Linhas("select SITUACAO_OS, coalesce(DTA_ENCERRAMENTO, 'x'), SERVICO_EXTERNO, "
                     "coalesce(USU_FECHAMENTO_EXT, 'x') from OFI_ORDEM_SERVICO where NRO_OS = 5102"),
              QStringList{"1|x|1|x"});
    EXPECT_EQ(Linhas("select SITUACAO, coalesce(ORDEM_NFSE_DESTE_SERVICO, 'x'), VAL_DESCONTO from OFI_SERVICO_OS "
                     "where NRO_OS = 5102"),
              QStringList{"F|x|10"});
    EXPECT_EQ(Linhas("select SITUACAO from OFI_PECA_OS where NRO_OS = 5102"), QStringList{"R"});
    EXPECT_EQ(Linhas("select SITUACAO, coalesce(CONTADOR_CUPOM_FISCAL, 'x') from OFI_SOLICITACAO where CONTATO = "
                     "900003"),
              QStringList{"6|x"});
    EXPECT_EQ(Linhas("select SITUACAO from OFI_ORCAMENTO where CONTATO = 900003"), QStringList{"1"});
    EXPECT_EQ(Linhas("select SITUACAO from OFI_ATENDIMENTO where CONTATO = 900003"), QStringList{"1"});
    EXPECT_EQ(Linhas("select SITUACAO from CAC_CONTATO where CONTATO = 900003"), QStringList{"A"});
    // The reopening leaves a trace in the contact's history: a follow-up numbered 2, with the user
    // and date that Reabre passed in.
    EXPECT_EQ(Linhas("select PROVIDENCIA, USUARIO, TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, DES_PROVIDENCIA, "
                     "ATIVO_PASSIVO, USUARIO_ENCAMINHADO, TO_CHAR(DTA_PROVIDENCIA, 'DD/MM/YYYY') from CAC_PROVIDENCIA "
                     "where CONTATO = 900003 and PROVIDENCIA = 2"),
              QStringList{"2|7|C|R|CANCELAMENTO DE NF|P|7|10/03/2026"});
    EXPECT_EQ(Conta("OFI_FICHA_MOVIMENTO where NRO_OS = 5102"), 0);
    // Besides the status changes, the part's quantity has to be allocated again in the branch
    // stock.
    EXPECT_EQ(Linhas("select QTD_ALOCADA from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 14 and REVENDA = 1"),
              QStringList{"2"});

    // The automaker's status of the reopened order, after the stamp of its last change.
    Aplicacao->SetMarca(QStringLiteral("FORD"));
    Integra("5102");
    // The single row shows that Ford gets one status for the reopened order.
    EXPECT_EQ(Status(), QStringList{"AA|INCLUSAO AUTOMATICA DUDA"});
    EXPECT_EQ(Conta("OFI_ORDEM_SERVICO where NRO_OS = 5102 and DTA_ULTIMA_ALTERACAO is not null"), 1);
}

TEST_F(Oficina, AFailureInMidReopeningLeavesEverythingAsItWas) {
    // The record movements go last among the writes; without their table the step fails.
    Executa(QStringLiteral("drop table OFI_FICHA_MOVIMENTO"));
    // The snapshot is taken after the table is dropped, so the drop itself does not count as a
    // difference.
    const QStringList antes = Banco();

    EXPECT_FALSE(Reabre(900003, "E"));

    // The equality depends on both halves: the module answering false on the error, and Reabre
    // rolling back because of it.
    EXPECT_EQ(Banco(), antes);
}

TEST_F(Oficina, EdgeCasesOfReopening) {
    // A contact without a workshop order, and an order numbered 0: nothing is written either way.
    const QStringList antes = Banco();
    EXPECT_FALSE(Reabre(123456, "E"));
    Ordem(900010, 0, 9);
    // Ordem has just added a row, so a second snapshot is needed as the base for the order
    // numbered 0. That case answers true although nothing is written, unlike the missing contact,
    // which answers false.
    const QStringList comOrdemZero = Banco();
    EXPECT_TRUE(Reabre(900010, "E"));
    EXPECT_EQ(Banco(), comOrdemZero);
    // This shows that Banco does notice a single added order, without which the equality above
    // would prove nothing.
    EXPECT_NE(antes, comOrdemZero);

    // A request list that is not numbers is refused, not written into the statement.
    Aplicacao->SetMarca(QStringLiteral("SCA"));
    // The request list comes into play for this brand with closing by request turned on, so both
    // are set before passing a list that is not numeric.
    Executa(QStringLiteral("update OFI_PARAMETRO set ENCERRAR_OS_POR_SOLICITACAO = 'S'"));
    EXPECT_FALSE(Reabre(900003, "E", QStringLiteral("1) or (1=1")));
    // Situation 9 is the closed state the demo order had before the call, so the refusal left it
    // alone.
    EXPECT_EQ(Linhas("select SITUACAO_OS from OFI_ORDEM_SERVICO where NRO_OS = 5102"), QStringList{"9"});
}

TEST_F(Oficina, ScaniaPmsTypeTouchesOnlyItsRequest) {
    Aplicacao->SetMarca(QStringLiteral("SCA"));
    Executa(QStringLiteral("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values "
                           "(1, 1, 'PMS', 'C')"));
    Ordem(900020, 6001, 9, "TO_DATE('05/03/2026', 'DD/MM/YYYY')");
    // Two requests of the same type on one order, alike except for their number, so that a change
    // reaching the wrong one would show.
    for (int solicitacao : {11, 12}) {
        Executa(QStringLiteral("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_OS, "
                               "TIPO_SERVICO, TIPO_SERVICO_OS, SITUACAO) values (1, 1, 900020, %1, 6001, 'PMS', 'C', "
                               "9)")
                    .arg(solicitacao));
        // One arg call replaces both %1 markers, so the entry number and the request number of
        // each part are the same.
        Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, "
                               "NRO_SOLICITACAO, ITEM_ESTOQUE, TIPO_SERVICO, QUANTIDADE, TIPO_LANCAMENTO, SITUACAO) "
                               "values (1, 1, 6001, %1, 900020, %1, 13, 'PMS', 1, 1, 'F')")
                    .arg(solicitacao));
    }
    // The type text carries the request number after its letter: C12 means type C, request 12.
    EXPECT_TRUE(Reabre(900020, "C12"));
    // Only the part of request 12 goes from F to R; the one of request 11 keeps its state.
    EXPECT_EQ(Linhas("select NRO_SOLICITACAO, SITUACAO from OFI_PECA_OS where NRO_OS = 6001 order by 1"),
              (QStringList{"11|F", "12|R"}));
    EXPECT_EQ(Linhas("select NRO_SOLICITACAO, SITUACAO, coalesce(PEND_FRENTE_CAIXA, 'x') from OFI_SOLICITACAO "
                     "where CONTATO = 900020 order by 1"),
              (QStringList{"11|9|x", "12|6|S"}));
    // The order as a whole is open again even though just one of its two requests was reopened.
    EXPECT_EQ(Linhas("select SITUACAO_OS, SERVICO_PMS_SCANIA from OFI_ORDEM_SERVICO where NRO_OS = 6001"),
              QStringList{"1|7"});
}

TEST_F(Oficina, AllocatesFractionalQuantitiesWhateverTheDecimalSeparator) {
    // The format settings are global, so the guard restores the separator when the test ends, even
    // if an ASSERT leaves it early.
    TFormatSettingsGuard guarda;
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    // With a comma as separator, 1.5 turned into text by the current settings would read 1,5,
    // which SQL takes as two values. The allocated quantity must still arrive as 1.5.
    Executa(QStringLiteral("update OFI_PECA_OS set QUANTIDADE = 1.5 where NRO_OS = 5102"));
    ASSERT_TRUE(Reabre(900003, "E"));
    EXPECT_EQ(Linhas("select QTD_ALOCADA from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 14 and REVENDA = 1"),
              QStringList{"1.5"});
    // The call must also leave the caller's separator alone, so switching it to a point and not
    // back would fail here.
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
}

TEST_F(Oficina, PeugeotReopeningUntiesTheRevisionInvoiceContact) {
    Aplicacao->SetMarca(QStringLiteral("PEUG"));
    // The order is first tied to the same contact that is reopened; the x expected below shows
    // that this link was emptied.
    Executa(QStringLiteral("update OFI_ORDEM_SERVICO set CONTATO_NFREVISAO_HONDA = 900003 where NRO_OS = 5102"));
    ASSERT_TRUE(Reabre(900003, "E"));
    EXPECT_EQ(Linhas("select coalesce(CONTATO_NFREVISAO_HONDA, 'x'), SITUACAO_OS from OFI_ORDEM_SERVICO where "
                     "NRO_OS = 5102"),
              QStringList{"x|1"});
}

TEST_F(Oficina, IntegrationWritesNothingForAnInvalidOrderAndOnlyTheStampForOtherBrands) {
    Aplicacao->SetMarca(QStringLiteral("FORD"));
    // Zero, text that is no number and empty text are all rejected before the change stamp, so not
    // even DTA_ULTIMA_ALTERACAO is written.
    for (const char* ordem : {"0", "abc", ""}) {
        Integra(ordem);
    }
    EXPECT_EQ(Conta("OFI_ORDEM_SERVICO where DTA_ULTIMA_ALTERACAO is not null"), 0);
    EXPECT_TRUE(Status().isEmpty());

    Aplicacao->SetMarca(QStringLiteral("VW"));
    // With a valid order the stamp is written for this brand too, but no status row follows.
    Integra("5102");
    EXPECT_EQ(Conta("OFI_ORDEM_SERVICO where DTA_ULTIMA_ALTERACAO is not null"), 1);
    EXPECT_TRUE(Status().isEmpty());
}

TEST_F(Oficina, FcaStatusRowsFollowTheOrder) {
    Aplicacao->SetMarca(QStringLiteral("FIAT"));
    Ordem(900030, 7001, 7);
    Ordem(900031, 7002, 1);
    Integra("5102");  // closing date set: "E"
    Integra("7001");  // situation 7: "C"
    Integra("7002");  // open: "A"
    // With the flag set, the type gets an F in front: the same open order that gave A now gives
    // FA.
    Integra("7002", true);
    EXPECT_EQ(Linhas("select NRO_OS, TIPO from ITC_OS_RENAULT order by rowid"),
              (QStringList{"5102|E", "7001|C", "7002|A", "7002|FA"}));
    // There is no FCA_PARAMETRO row yet, so up to here the second table must stay empty.
    EXPECT_EQ(Conta("ITC_OS_FCA"), 0);

    Executa(QStringLiteral("insert into FCA_PARAMETRO (EMPRESA, REVENDA, UTILIZA_INT_OS_20) values (1, 1, 'S')"));
    // The same call as before now also reaches ITC_OS_FCA, because the branch parameter has been
    // turned on.
    Integra("7001");
    EXPECT_EQ(Linhas("select NRO_OS, TIPO from ITC_OS_FCA"), QStringList{"7001|C"});
}

TEST_F(Oficina, AFailingIntegrationWritesNoneOfItsRowsAndIsLogged) {
    Aplicacao->SetMarca(QStringLiteral("JEEP"));
    Executa(QStringLiteral("insert into FCA_PARAMETRO (EMPRESA, REVENDA, UTILIZA_INT_OS_20) values (1, 1, 'S')"));
    // Dropping this table makes one of the integration's writes fail; the rows meant for the other
    // status table must then not remain either.
    Executa(QStringLiteral("drop table ITC_OS_FCA"));
    // The error does not come out of the call. It can only be seen in the log file, which is why
    // the test opens it below.
    Integra("5102");
    EXPECT_TRUE(Status().isEmpty());
    QFile log(QDir(pasta.path()).filePath(QStringLiteral("LogIntegraOSMontadora.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("OS 5102: ")));
}

TEST_F(Oficina, FordMarksTheEndOfAPartsWaitBeforeTheNextStatus) {
    Aplicacao->SetMarca(QStringLiteral("FORD"));
    // A service in situation E, an open order and a last status of TS together form the state in
    // which the wait for parts is over.
    Executa(QStringLiteral("update OFI_SERVICO_OS set SITUACAO_SERVICO = 'E' where NRO_OS = 5102"));
    Executa(QStringLiteral("update OFI_ORDEM_SERVICO set SITUACAO_OS = 1 where NRO_OS = 5102"));
    Executa(QStringLiteral("insert into ITC_OS_RENAULT (EMPRESA, REVENDA, NRO_OS, TIPO, DTA_INCLUSAO) values (1, 1, "
                           "5102, 'TS', TO_DATE('01/03/2026', 'DD/MM/YYYY'))"));
    Integra("5102");
    // The end of the wait, TR, has to be recorded before the new status TA.
    EXPECT_EQ(Linhas("select TIPO from ITC_OS_RENAULT order by DTA_INCLUSAO"), (QStringList{"TS", "TR", "TA"}));
    // The two rows are dated one second apart so that sorting by DTA_INCLUSAO gives a definite
    // order. julianday counts in days, so the difference is multiplied by 86400 to get seconds and
    // rounded to remove the floating-point error.
    const QStringList segundos = Linhas(
        "select cast(round((julianday(max(DTA_INCLUSAO)) - julianday(min(DTA_INCLUSAO))) * 86400) as integer) from "
        "ITC_OS_RENAULT where TIPO in ('TR', 'TA')");
    EXPECT_EQ(segundos, QStringList{"1"});
}

TEST_F(Oficina, HyundaiWritesAnUnchangedOrderOnceWhileUntransmitted) {
    Aplicacao->SetMarca(QStringLiteral("HYUN"));
    Executa(QStringLiteral("insert into HYU_PARAMETRO (EMPRESA, REVENDA, INTEGRA_SAP_OS) values (1, 1, 'S')"));
    Ordem(900040, 8001, 1);
    Integra("8001");
    // The second run finds the same order with its row not yet transmitted and must not add
    // another.
    Integra("8001");
    EXPECT_EQ(Status("ITC_OS_HYUNDAI"), QStringList{"V|-"});
    // Transmitted, then the order gets a request: an inclusion row.
    Executa(QStringLiteral("update ITC_OS_HYUNDAI set DTA_TRANSMISSAO = TO_DATE('01/03/2026', 'DD/MM/YYYY')"));
    Integra("8001");
    // Marking the first row as transmitted is enough for the next run to write again, this time
    // with type A instead of V.
    EXPECT_EQ(Linhas("select TIPO from ITC_OS_HYUNDAI order by rowid"), (QStringList{"V", "A"}));
}

// A Nissan order of its own: customer with two phones and e-mails, request "E" with a service and two
// parts, kit 77 whole in the order and kit 78 only in part, a request "G" cancelled.
class SINNissan : public Oficina {
protected:
    void SetUp() override {
        // The base SetUp comes first, since the inserts below need its connection and tables.
        Oficina::SetUp();
        Aplicacao->SetMarca(QStringLiteral("NISS"));
        // The rows are linked only by their numbers: customer 977001, contact 977101, order
        // 977301. The chain has to stay consistent, because the export follows it from the order
        // to the customer, requests, parts, services and kits. The keys in the 977000 range keep
        // these rows apart from the demo data.
        const char* linhas[] = {
            "insert into NIS_PARAMETRO (EMPRESA, REVENDA, INTEGRA_SIN_OS, NUMERO_DN) values (1, 1, 'S', '4321')",
            "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, DDD_TELEFONE, TELEFONE, DDD_CELULAR, CELULAR, "
            "E_MAIL_CASA, LOGRADOURO_ENTREGA, UF_ENTREGA) values (977001, 'CLIENTE SIN D''AVILA', 'F', 11, 33334444, "
            "11, 999998888, 'casa@sin.test', 'RUA DO EXPORTE', 'SP')",
            "insert into FAT_PESSOA_FISICA (CLIENTE, CPF, DTA_NASCIMENTO) values (977001, '12345678909', "
            "TO_DATE('02/05/1980', 'DD/MM/YYYY'))",
            "insert into FAT_CLIENTE_EMAIL (CLIENTE, SEQUENCIA, E_MAIL) values (977001, 1, 'outro@sin.test')",
            "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, SITUACAO) values (1, 1, 977101, 977001, "
            "'A')",
            "insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, CPF) values (1, 1, 977, 'CONSULTOR SIN', "
            "'98765432100')",
            "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, ATENDIMENTO, CONTATO, CHASSI, VENDEDOR, "
            "AGENDAMENTO_FABRICA) values (1, 1, 977201, 977101, 'SIN977CHASSI', 977, '5501')",
            "insert into OFI_FICHA_SEGUIMENTO (CHASSI, PLACA, KM_ATUAL, ANO_FABRICACAO, ANO_MODELO) values "
            "('SIN977CHASSI', 'SIN9770', 12000, '2024', '2025')",
            "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, DTA_EMISSAO) values (1, "
            "1, 977301, 977101, 1, TO_DATE('01/03/2026', 'DD/MM/YYYY'))",
            "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS, SITUACAO) "
            "values (1, 1, 977101, 1, 'E', 1)",
            "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS, SITUACAO) "
            "values (1, 1, 977101, 2, 'G', 8)",
            "insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA, DES_SERVICO, SERVICO_FABRICA) values (1, 977401, "
            "'MO977', 'TROCA DE OLEO', 'OLEO-N')",
            "insert into OFI_SERVICO_SOLICITADO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, SERVICO, "
            "SERVICO_FABRICA, KIT) values (1, 1, 977101, 1, 1, 977401, 'SF-1', 77)",
            "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ITEM, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
            "SERVICO, QUANTIDADE, VAL_SERVICO, VAL_DESCONTO) values (1, 1, 977301, 1, 1, 977101, 1, 977401, 2, 100, "
            "20)",
            "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, DES_ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, PECA_FABRICA, "
            "PRECO_PUBLICO_ATUAL) values (1, 977501, 'FILTRO SIN', 'PN-977501', 'PF-1', 30)",
            "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, DES_ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, "
            "977502, 'JUNTA SIN', 'PN-977502')",
            "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
            "ITEM_ESTOQUE, KIT) values (1, 1, 977101, 1, 1, 977501, 77)",
            "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
            "ITEM_ESTOQUE, KIT) values (1, 1, 977101, 1, 2, 977502, 78)",
            "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
            "NRO_LANCAMENTO_SOL, ITEM_ESTOQUE, QUANTIDADE, VAL_UNITARIO, VAL_DESCONTO) values (1, 1, 977301, 1, "
            "977101, 1, 1, 977501, 2, 30, 6)",
            "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
            "NRO_LANCAMENTO_SOL, ITEM_ESTOQUE, QUANTIDADE, VAL_UNITARIO, VAL_DESCONTO) values (1, 1, 977301, 2, "
            "977101, 1, 2, 977502, 1, 10, 0)",
            "insert into PEC_KIT (EMPRESA, KIT, DES_KIT, KIT_FABRICA, CALCULA_PRECO) values (1, 77, 'REVISAO SIN', "
            "'KF-77', 'S')",
            "insert into PEC_KIT_SERVICO (EMPRESA, KIT, SERVICO, UNIDADE_TEMPO, VAL_UNITARIO) values (1, 77, 977401, "
            "1.5, 80)",
            "insert into PEC_PECAS_KIT (EMPRESA, KIT, ITEM_ESTOQUE, QUANTIDADE, VAL_UNITARIO) values (1, 77, 977501, "
            "2, 25.25)",
            "insert into PEC_KIT (EMPRESA, KIT, DES_KIT) values (1, 78, 'KIT PARCIAL')",
            "insert into PEC_PECAS_KIT (EMPRESA, KIT, ITEM_ESTOQUE, QUANTIDADE) values (1, 78, 977502, 1)",
            "insert into PEC_PECAS_KIT (EMPRESA, KIT, ITEM_ESTOQUE, QUANTIDADE) values (1, 78, 977503, 1)",
        };
        for (const char* linha : linhas) {
            Executa(QString::fromUtf8(linha));
        }
    }
    // Gives one line per exported record, in the order they were created, with a dash for a
    // missing identifier or closing date.
    QStringList Sin() {
        return Linhas("select NUMERO_DN, TIPO_OS, STATUS_OS, coalesce(ID_SIN, '-'), CPF_CNPJ, NOME_CONSULTOR, "
                      "coalesce(TO_CHAR(DTA_FECHAMENTO, 'DD/MM/YYYY'), '-') from ITC_SIN where NRO_OS = 977301 "
                      "order by ID");
    }
};

TEST_F(SINNissan, ExportsTheOrderWithItsRequestsPartsServicesAndWholeKits) {
    Integra("977301");

    // MARCA is null is a condition, so SQLite answers 1 when no brand was stored. The two years of
    // the vehicle record are joined as 2024/2025.
    EXPECT_EQ(Linhas("select MARCA is null, ANOMODELO, PLACA, QUILOMETRAGEM from ITC_VEICULO where CHASSI = "
                     "'SIN977CHASSI'"),
              QStringList{"1|2024/2025|SIN9770|12000"});
    EXPECT_EQ(Linhas("select TIPO_PESSOA, NOME, LOGRADOURO, UF, STATUS_CADASTRO from ITC_CADCLIENTE where CPF_CNPJ "
                     "= '12345678909'"),
              QStringList{"F|CLIENTE SIN D'AVILA|RUA DO EXPORTE|SP|O"});
    // Landline, mobile, the customer's own e-mail and the extra address table are numbered in one
    // sequence, and area code and number are joined by a hyphen.
    EXPECT_EQ(Linhas("select SEQUENCIA, TIPO, VALOR from ITC_CONTATO where CPF_CNPJ = '12345678909' order by "
                     "SEQUENCIA"),
              (QStringList{"1|F|11-33334444", "2|C|11-999998888", "3|E|casa@sin.test", "4|E|outro@sin.test"}));
    // One record per request type; the cancelled request exports no lines.
    EXPECT_EQ(Sin(), (QStringList{"0764321|C|A|5501|12345678909|CONSULTOR SIN|-",
                                  "0764321|G|A|5501|12345678909|CONSULTOR SIN|-"}));
    // The lowest ID is the record of request type E, the one that carries the lines checked below.
    const QString primeiro = Linhas("select min(ID) from ITC_SIN where NRO_OS = 977301").value(0);
    // The exported value is per unit after discount: two parts at 30 less 6 make 54, so 27 each.
    // The second part has no factory code and shows a null there, but its line still names kit 78.
    EXPECT_EQ(Linhas(QStringLiteral("select PECA_SIN, PARTNUMBER, QUANTIDADE, VAL_PECA, PECA_DMS, COD_PACOTE_DMS, "
                                    "COD_PACOTE_SIN from ITC_PECAS where ID = %1 order by ID_PECA")
                         .arg(primeiro)),
              (QStringList{"PF-1|PN-977501|2|27|977501|77|-1", "<null>|PN-977502|1|10|977502|78|-1"}));
    // The same rule holds for the service: two at 100 less 20 make 180, so 90 each.
    EXPECT_EQ(Linhas(QStringLiteral("select CONTADOR, SERVICO_SIN, TIPO_SERVICO, DESCRICAO, TEMPO, VAL_SERVICO, "
                                    "CODIGO_DMS, COD_PACOTE_SIN, COD_PACOTE_DMS from ITC_SERVICOS where ID = %1")
                         .arg(primeiro)),
              QStringList{"1|SF-1|OLEO-N|TROCA DE OLEO|2|90|977401|-1|77"});
    // Kit 78 lacks one of its parts in the order: neither it nor its lines go.
    EXPECT_EQ(Linhas(QStringLiteral("select CONTADOR_PAC, CODIGO_DMS, DESCRICAO, CODIGO_NISSAN, PRECO_PUBLICO from "
                                    "ITC_PACOTE where ID = %1")
                         .arg(primeiro)),
              QStringList{"1|77|REVISAO SIN|KF-77|170.5"});
    // The parts of the kit come first and its services after them, counted in one sequence.
    EXPECT_EQ(Linhas(QStringLiteral("select CONTADOR_ITEM, TIPO, CODIGO_ITEM_DMS, CODIGO_ITEM_NISSAN, QUANTIDADE "
                                    "from ITC_PACOTE_ITEM where ID = %1 order by CONTADOR_ITEM")
                         .arg(primeiro)),
              (QStringList{"1|P|977501|PN-977501|2", "2|S|977401|MO977|2"}));
}

TEST_F(SINNissan, ASecondRunAddsRecordsAndUpdatesVehicleAndCustomer) {
    Integra("977301");
    // The changes touch one value to be replaced and one to be removed: the new name must
    // overwrite the old, and the emptied landline must disappear from the exported contacts.
    Executa("update FAT_CLIENTE set TELEFONE = null, NOME = 'NOVO NOME' where CLIENTE = 977001");
    Executa("update OFI_FICHA_SEGUIMENTO set KM_ATUAL = 15000 where CHASSI = 'SIN977CHASSI'");
    Integra("977301");

    EXPECT_EQ(Linhas("select QUILOMETRAGEM from ITC_VEICULO where CHASSI = 'SIN977CHASSI'"), QStringList{"15000"});
    EXPECT_EQ(Linhas("select NOME from ITC_CADCLIENTE where CPF_CNPJ = '12345678909'"), QStringList{"NOVO NOME"});
    // Four contacts less the landline leave three, so the second run neither doubles the list nor
    // keeps the stale entry.
    EXPECT_EQ(Linhas("select count(*) from ITC_CONTATO where CPF_CNPJ = '12345678909'"), QStringList{"3"});
    // Order records pile up while vehicle and customer are updated in place: two records per run
    // give four, and two parts per run give four as well.
    EXPECT_EQ(Sin().size(), 4);
    EXPECT_EQ(Linhas("select count(*) from ITC_PECAS P join ITC_SIN S on S.ID = P.ID where S.NRO_OS = 977301"),
              QStringList{"4"});
}

TEST_F(SINNissan, ACancelledLastInvoiceWithNothingElseOpenClosesTheRecord) {
    Executa("update OFI_SOLICITACAO set SITUACAO = 9 where CONTATO = 977101 and NRO_SOLICITACAO = 2");
    // The processing date is the 5th and the entry date the 6th, so the closing date expected
    // below shows which of the two is exported: the entry date.
    Executa("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
            "TIPO_TRANSACAO, CONTADOR, CONTATO, TIPO_OS, STATUS, DTA_PROCESSAMENTO, DTA_ENTRADA_SAIDA) values (1, 1, "
            "977601, 'SIN', 'S21', 0, 977101, 'E', 'C', TO_DATE('05/03/2026', 'DD/MM/YYYY'), TO_DATE('06/03/2026', 'DD/MM/YYYY'))");
    Integra("977301");
    // The invoice is of type E, yet both records of the order carry status F and the same closing
    // date.
    EXPECT_EQ(Sin(), (QStringList{"0764321|C|F|5501|12345678909|CONSULTOR SIN|06/03/2026",
                                  "0764321|G|F|5501|12345678909|CONSULTOR SIN|06/03/2026"}));
}

TEST_F(SINNissan, WithoutTheBranchParameterOrOnAFailureNothingIsExported) {
    // The integration is turned on by the branch's row in this table; without it the run ends with
    // no record and no error for the caller.
    Executa("delete from NIS_PARAMETRO where EMPRESA = 1 and REVENDA = 1");
    Integra("977301");
    EXPECT_TRUE(Sin().isEmpty());

    // A customer without CPF or CNPJ cannot be keyed: the whole export is undone and logged.
    Executa("insert into NIS_PARAMETRO (EMPRESA, REVENDA, INTEGRA_SIN_OS, NUMERO_DN) values (1, 1, 'S', '4321')");
    Executa("update FAT_PESSOA_FISICA set CPF = null where CLIENTE = 977001");
    Integra("977301");
    EXPECT_TRUE(Sin().isEmpty());
    // The vehicle is checked as well because it does not depend on the customer's number: a row
    // here would mean that part of the failed export had been kept.
    EXPECT_EQ(Linhas("select count(*) from ITC_VEICULO where CHASSI = 'SIN977CHASSI'"), QStringList{"0"});
    QFile log(QDir(pasta.path()).filePath(QStringLiteral("LogIntegraOSMontadora.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is the only sign of the failure, since Integra returned normally, and its entry
    // names the order.
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("OS 977301")));
}

}  // namespace
