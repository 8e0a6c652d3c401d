/*
 * Checks how TdmGeral moves workshop parts, with rows seeded in a test database and read back as
 * pipe-separated strings. PecasOficina covers the step from requested part to order line, where
 * the line and its stock reservation succeed or fail together, and also the choice of picking list
 * printer. DuasTributacoes adds two incoming invoice lines and the links that tie order or budget
 * lines to them, then follows their balances through taking, returning and removal.
 * Aplicacao->Bitributacao switches those balance moves, so its tests turn it off midway to show
 * that nothing changes. SetUp of the base class has to run before the seeding.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <memory>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/text/FormatSettings.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Contact 70 of the demo branch: attended by seller 3, request 1 of service type "MEC" with brake
// pads (item 1, 2.5 units, no kit) and a filter (item 2, one unit of kit 7), request 2 with one part
// asking -2 units.
class PecasOficina : public ConexaoDeTeste {
protected:
    PecasOficina() : ConexaoDeTeste(true, false) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // The hook is emptied before TdmGeral is built, so a call to it from the constructor does
        // nothing in the test process.
        TerminaAplicacao = [] {};
        geral = std::make_unique<TdmGeral>();
        // A fatal failure here leaves this SetUp before any seeding, and gtest then skips the test
        // body.
        ASSERT_TRUE(geral->ConexaoOK());
        Executa(
            "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, ATENDIMENTO, CONTATO, VENDEDOR) values "
            "(1, 1, 900, 70, 3)");
        Executa(
            "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO) values "
            "(1, 1, 70, 1, 'MEC'), (1, 1, 70, 2, 'MEC')");
        // NRO_LANCAMENTO restarts in each request, so a part is found only by request and line
        // together. The rows differ on purpose in KIT (0 or 7), TIPO_DESCONTO and INDTOT (null, 0,
        // 1), to show how each form reaches the order line.
        Executa(
            "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
            "KIT, "
            "ITEM_ESTOQUE, QUANTIDADE, VAL_DESCONTO, PER_DESCONTO, VAL_UNITARIO, TIPO_DESCONTO, INDTOT) "
            "values "
            "(1, 1, 70, 1, 1, 0, 1, 2.5, 4.8, 2, 96.5, 'P', null), "
            "(1, 1, 70, 1, 2, 7, 2, 1, 0, 0, 30, 'V', 0), "
            "(1, 1, 70, 2, 1, 0, 1, -2, 0, 0, 96.5, 'V', 1)");
    }
    void TearDown() override {
        // TdmGeral is destroyed first, while what the base SetUp prepared is still in place.
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // Reading only orders 500 and 501 keeps other order lines in the database out of the
    // comparison, and the sort makes the row order fixed.
    QStringList LinhasOS() {
        return Linhas(
            "select NRO_OS, NRO_LANCAMENTO, NRO_SOLICITACAO, NRO_LANCAMENTO_SOL, KIT, ITEM_ESTOQUE, "
            "VENDEDOR, TIPO_SERVICO, QUANTIDADE, VAL_DESCONTO, TIPO_LANCAMENTO, TIPO_ATENDIMENTO, "
            "SITUACAO, TIPO_DESCONTO, INDTOT from OFI_PECA_OS where NRO_OS in (500, 501) order by NRO_OS, "
            "NRO_LANCAMENTO");
    }
    QStringList Reservado() {
        return Linhas(
            "select ITEM_ESTOQUE, QUANTIDADE from PEC_SALDO_CANAL where OPCAO = 'OFICINA' and CAMPO = "
            "'ORCADA' order by ITEM_ESTOQUE");
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
};

TEST_F(PecasOficina, RequestedPartsBecomeLinesOfTheirOrderWithTheQuantityReserved) {
    // With a comma as separator, 2.5 would become 2,5 if it were formatted into SQL by locale. The
    // last check of this test makes sure the caller's separator is still there afterwards.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_TRUE(geral->GravaPecaPendenteOS(1, 1, 70, 1, 1, 500));
    EXPECT_TRUE(geral->GravaPecaPendenteOS(1, 1, 70, 1, 2, 500));
    EXPECT_TRUE(geral->GravaPecaPendenteOS(1, 1, 70, 1, 2, 501));
    EXPECT_FALSE(geral->GravaPecaPendenteOS(1, 1, 70, 1, 9, 500));  // no such part
    // Seller 3 comes from the attendance and MEC from the request. Kit 0 is stored as null and a
    // null INDTOT as 1, while kit 7 and INDTOT 0 pass through unchanged.
    EXPECT_EQ(LinhasOS(),
              QStringList({"500|1|1|1|<null>|1|3|MEC|2.5|4.8|1|1|A|P|1", "500|2|1|2|7|2|3|MEC|1|0|1|1|A|V|0",
                           "501|1|1|2|7|2|3|MEC|1|0|1|1|A|V|0"}));
    // Reservations add up per item across orders: item 2 has one unit from order 500 and one from
    // 501.
    EXPECT_EQ(Reservado(), QStringList({"1|2.5", "2|2"}));
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
}

TEST_F(PecasOficina, RefusedOrFailingStockMoveLeavesNoOrderLine) {
    EXPECT_FALSE(geral->GravaPecaPendenteOS(1, 1, 70, 2, 1, 500));  // -2 units: the stock refuses
    EXPECT_TRUE(LinhasOS().isEmpty());
    EXPECT_TRUE(Reservado().isEmpty());

    // Nothing is reserved yet, so the next reservation has to insert a balance row and hits this
    // trigger. Unlike the refusal above, which returns false, a database error leaves the call as
    // an exception.
    Executa(
        "create trigger SALDO_FALHA before insert on PEC_SALDO_CANAL begin select raise(abort, 'disco "
        "cheio'); end");
    EXPECT_ANY_THROW(geral->GravaPecaPendenteOS(1, 1, 70, 1, 1, 500));
    EXPECT_TRUE(LinhasOS().isEmpty());
    // The separator must also be intact when the call ends by an exception.
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));

    Executa("drop trigger SALDO_FALHA");
    // The same call succeeds once the trigger is gone, and a single line shows that the failed
    // attempt left none behind.
    EXPECT_TRUE(geral->GravaPecaPendenteOS(1, 1, 70, 1, 1, 500));
    EXPECT_EQ(LinhasOS().size(), 1);
}

// Brake pads (item 1) entered on two incoming lines of invoice 3001 with 10 and 4 left.
class DuasTributacoes : public PecasOficina {
protected:
    void SetUp() override {
        PecasOficina::SetUp();
        // Set after the base SetUp; the balance moves under test take effect only while this is
        // true.
        Aplicacao->Bitributacao = true;
        // The two rows differ only in ORDEM_ITEM_NF and balance, so a move that ignored the line
        // order would change both.
        Executa(
            "insert into PEC_PECA_DUAS_TRIBUTACOES (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
            "TIPO_TRANSACAO, CONTADOR, ITEM_ESTOQUE, ORDEM_ITEM_NF, QTDE_SALDO) values "
            "(1, 1, 3001, '1', 'E01', 1, 1, 1, 10), (1, 1, 3001, '1', 'E01', 1, 1, 2, 4)");
    }
    QStringList Saldos() {
        return Linhas(
            "select ORDEM_ITEM_NF, QTDE_SALDO from PEC_PECA_DUAS_TRIBUTACOES where NUMERO_NOTA_FISCAL = 3001 order by ORDEM_ITEM_NF");
    }
    QStringList Vinculos() {
        return Linhas(
            "select NRO_OS, NRO_LANCAMENTO, ORDEM_ITEM_NF_E from OFI_PECA_OS_MAISTRIB order by 1, 2");
    }
    // Two lines of order 500 for request 1, each tied to its incoming line; 0.5 of the first came back.
    void LinhasLigadas() {
        // What is still out is QUANTIDADE less QTD_DEVOLVIDA: 3 - 0.5 = 2.5 for the first line.
        // The null on the second counts as nothing returned, which leaves 2.
        Executa(
            "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
            "ITEM_ESTOQUE, QUANTIDADE, QTD_DEVOLVIDA) values (1, 1, 500, 1, 70, 1, 1, 3, 0.5), "
            "(1, 1, 500, 2, 70, 1, 1, 2, null)");
        Executa(
            "insert into OFI_PECA_OS_MAISTRIB (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, "
            "NRO_SOLICITACAO, EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, "
            "SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, CONTADOR_E, ORDEM_ITEM_NF_E) values "
            "(1, 1, 500, 1, 70, 1, 1, 1, 3001, '1', 'E01', 1, 1), (1, 1, 500, 2, 70, 1, 1, 1, 3001, '1', "
            "'E01', 1, 2)");
    }
    // A log that does not exist reads the same as an empty one.
    QString Log() {
        QFile log(Aplicacao->PastaExecutavel + QStringLiteral("/LogProcessoBitributacao.txt"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
};

TEST_F(DuasTributacoes, BalanceMovesWriteTwoDecimalsAndTheirLog) {
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    geral->SomaQuantidadePecPecaDuasTributacoes(1, 1, 3001, "1", "E01", 1, 1, 1, 1.5);
    // The amount is rounded to two decimals before the update, so 0.004 takes nothing from the
    // balance of 4.
    geral->SubtraiQuantidadePecPecaDuasTributacoes(1, 1, 3001, "1", "E01", 1, 1, 2, 0.004);  // 0.00
    // As a double, 1.255 lies slightly below the half, and plain formatting would give 1.25. The
    // expected 2.74 requires it to be written as 1.26 (4 - 1.26).
    geral->SubtraiQuantidadePecPecaDuasTributacoes(1, 1, 3001, "1", "E01", 1, 1, 2, 1.255);
    EXPECT_EQ(Saldos(), QStringList({"1|11.5", "2|2.74"}));
    const QString log = Log();
    // The log holds the statement text, so it also proves that the amount is written as 1.50 with
    // a point despite the comma separator.
    EXPECT_TRUE(
        log.contains("SQL TdmGeralServer.SomaQuantidadePecPecaDuasTributacoes  update "
                     "PEC_PECA_DUAS_TRIBUTACOES set QTDE_SALDO = QTDE_SALDO + 1.50 where EMPRESA = 1"))
        << qPrintable(log);
    EXPECT_TRUE(log.contains("SERIE_NOTA_FISCAL = '1' and TIPO_TRANSACAO = 'E01'")) << qPrintable(log);
    EXPECT_TRUE(log.contains("SQL TdmGeralServer.SubtraiQuantidadePecPecaDuasTributacoes"))
        << qPrintable(log);

    Aplicacao->Bitributacao = false;
    // The log of the moves above is removed first; otherwise the final check could not tell that
    // the disabled call wrote nothing.
    QFile::remove(Aplicacao->PastaExecutavel + QStringLiteral("/LogProcessoBitributacao.txt"));
    geral->SomaQuantidadePecPecaDuasTributacoes(1, 1, 3001, "1", "E01", 1, 1, 1, 5);
    EXPECT_EQ(Saldos(), QStringList({"1|11.5", "2|2.74"}));
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(DuasTributacoes, BudgetPartTakesOrGivesBackItsAllocatedQuantity) {
    // The budget moves QTD_ALOCADA, not the requested 2.5, so the balances below change by 2.
    Executa(
        "update OFI_PECA_SOLICITADA set QTD_ALOCADA = 2.0 where NRO_SOLICITACAO = 1 and NRO_LANCAMENTO = 1");
    Executa(
        "insert into OFI_ORCAMENTO_MAISTRIB (EMPRESA, REVENDA, NRO_ORCAMENTO, NRO_LANCAMENTO, CONTATO, "
        "NRO_SOLICITACAO, EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, "
        "SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, CONTADOR_E, ORDEM_ITEM_NF_E) values "
        "(1, 1, 40, 1, 70, 1, 1, 1, 3001, '1', 'E01', 1, 2)");
    // "S" takes the allocated 2 from the linked incoming line (4 to 2) and "E" puts it back (2 to
    // 4). The first incoming line is not linked to this budget and stays at 10.
    EXPECT_TRUE(geral->Orcamento_OperacoesNaPecPecaDuasTrib(1, 1, 70, 40, 1, 1, 1, "S"));
    EXPECT_EQ(Saldos(), QStringList({"1|10", "2|2"}));
    EXPECT_TRUE(geral->Orcamento_OperacoesNaPecPecaDuasTrib(1, 1, 70, 40, 1, 1, 1, "E"));
    EXPECT_EQ(Saldos(), QStringList({"1|10", "2|4"}));
    // A budget without a link is a success with nothing to move, not an error.
    EXPECT_TRUE(geral->Orcamento_OperacoesNaPecPecaDuasTrib(1, 1, 70, 41, 1, 1, 1, "S"));  // no link
    EXPECT_EQ(Saldos(), QStringList({"1|10", "2|4"}));
}

TEST_F(DuasTributacoes, RemovingTheRequestGivesEveryPartBackAndDropsItsLinks) {
    LinhasLigadas();
    EXPECT_TRUE(geral->ExclusaoItemOS(1, 1, 70, 1, 0));
    EXPECT_EQ(Saldos(), QStringList({"1|12.5", "2|6"}));
    EXPECT_TRUE(Vinculos().isEmpty());

    Aplicacao->Bitributacao = false;
    // The old order lines are cleared so that LinhasLigadas can insert the same ones again; their
    // links went with the first removal.
    Executa("delete from OFI_PECA_OS");
    LinhasLigadas();
    EXPECT_TRUE(geral->ExclusaoItemOS(1, 1, 70, 1, 0));
    EXPECT_EQ(Vinculos().size(), 2);
}

TEST_F(DuasTributacoes, FailedRemovalChangesNothingSoARetryGivesBackOnce) {
    LinhasLigadas();
    // Blocking the link deletion makes the removal fail partway. The balance must then stay at 4,
    // since a kept increase would be added again on the retry and give 8 instead of 6.
    Executa(
        "create trigger VINCULO_FALHA before delete on OFI_PECA_OS_MAISTRIB begin select raise(abort, "
        "'bloqueado'); end");
    EXPECT_FALSE(geral->ExclusaoItemOS(1, 1, 70, 1, 2));
    EXPECT_EQ(Saldos(), QStringList({"1|10", "2|4"}));
    Executa("drop trigger VINCULO_FALHA");
    EXPECT_TRUE(geral->ExclusaoItemOS(1, 1, 70, 1, 2));
    EXPECT_EQ(Saldos(), QStringList({"1|10", "2|6"}));
    EXPECT_EQ(Vinculos(), QStringList({"500|1|1"}));
}

TEST_F(DuasTributacoes, ReturnedPartGoesBackToItsIncomingLine) {
    LinhasLigadas();
    EXPECT_TRUE(geral->DevolveItemOS(1, 1, 70, 1, 2, 1.25));
    EXPECT_EQ(Saldos(), QStringList({"1|10", "2|5.25"}));
    EXPECT_TRUE(geral->DevolveItemOS(1, 1, 71, 1, 2, 1));  // nothing tied to that contact
    Aplicacao->Bitributacao = false;
    EXPECT_TRUE(geral->DevolveItemOS(1, 1, 70, 1, 2, 1));
    EXPECT_EQ(Saldos(), QStringList({"1|10", "2|5.25"}));
    Aplicacao->Bitributacao = true;
    // Without the table the update cannot run, and the error is reported as false instead of an
    // exception. The switch has to be on again, or the call would succeed without touching the
    // table.
    Executa("drop table PEC_PECA_DUAS_TRIBUTACOES");
    EXPECT_FALSE(geral->DevolveItemOS(1, 1, 70, 1, 2, 1));
}

TEST_F(PecasOficina, PickingListPrinterFollowsTheLocationRanges) {
    Aplicacao->ImpressoraUsuarioRomaneio = 9;
    // Other configurations are cleared so that only the rows added below decide the printer.
    Executa("delete from PEC_CONFIG_IMP");
    Executa(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, LOCACAO_ZONA, LOCACAO_PRATELEIRA, "
        "LOCACAO_RUA, LOCACAO_NUMERO, LOCACAO_ESTANTE) values (1, 1, 9001, 'B', 'C', 5, 12, 3) "
        "on conflict do nothing");
    // Every range except the zone contains the item's location, so the zone alone decides the
    // match. Number 12 and shelf unit 3 sit on their limits, which shows that the limits are
    // inclusive. The zonas text holds both zone values, already quoted for SQL.
    const auto configura = [this](int configuracao, const char* zonas, int impressora) {
        Executa(QStringLiteral(
                    "insert into PEC_CONFIG_IMP (EMPRESA, REVENDA, CONFIGURACAO, ZONA_INI, ZONA_FIM, "
                    "PRATELEIRA_INI, PRATELEIRA_FIM, RUA_INI, RUA_FIM, NUMERO_INI, NUMERO_FIM, "
                    "ESTANTE_INI, ESTANTE_FIM, IMPRESSORA) values (1, 1, %1, %2, 'A', 'Z', 1, 9, 12, 12, "
                    "0, 3, %3)")
                    .arg(configuracao)
                    .arg(QLatin1String(zonas))
                    .arg(impressora));
    };
    EXPECT_EQ(geral->ImpressoraRomaneio(9001), 9);  // no configuration
    EXPECT_EQ(geral->ImpressoraRomaneio(9999), 9);  // no storage row
    configura(1, "'A', 'B'", 4);
    configura(2, "'B', 'B'", 5);
    configura(3, "'C', 'D'", 6);                    // zone B lies outside
    // Zone B fits configurations 1 and 2, so the result is printer 5 from configuration 2, not 4.
    EXPECT_EQ(geral->ImpressoraRomaneio(9001), 5);  // the later match wins
    // Number 0 sorts before the others, so a rule of the highest matching number would still give
    // 5. Printer 9 wins because it is the user's own.
    configura(0, "'A', 'C'", 9);
    EXPECT_EQ(geral->ImpressoraRomaneio(9001), 9);  // the user's own printer among the matches
}

}  // namespace
