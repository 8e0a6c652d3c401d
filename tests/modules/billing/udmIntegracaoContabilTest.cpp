// The accounting link over the demo database: the pair hands an incoming invoice to the accounting
// library, which books a debit and a credit per CFOP, or refuses with a message and writes nothing.
#include <gtest/gtest.h>

#include <QStringList>
#include <initializer_list>
#include <memory>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/billing/udmIntegracaoContabil.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"

namespace {

// Invoice 2277 (OPERACAO 3): items of CFOP 2102 for 1102.50 and of 2403 for 259.90.
constexpr int kOperacao = 3;
// SetUp writes an invoice under this number and TOpcoes uses it by default, so the two must stay
// equal or every default call would look for an invoice that is not there.
constexpr double kNumero = 2277;

// Valor is text so that the amount goes into the SQL digit for digit, without passing through a
// double.
struct TItemNota {
    int CFOP;
    const char* Valor;
};

// Fixture that stores one invoice, runs the booking through Integra and reads the result back from
// CTB_LANCAMENTO_NF with Lancamentos and Total. Messages raised on the way land in mensagens,
// because SetUp swaps the global callback for one that records them. The tests rely on SetUp's
// invoice of operation 3 and alter its rows or add another invoice when they need different
// figures.
class IntegracaoContabil : public ConexaoDeTeste {
protected:
    IntegracaoContabil() : ConexaoDeTeste(true) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Aplicacao->Empresa = 1;
        Aplicacao->Revenda = 1;
        // Four days after the entry date GravaNota writes, so a test can tell which of the two
        // dates the entries carry.
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 14);
        anterior = cbMensagemUtils;
        // The lambda captures this, so it must not stay installed after the fixture is gone;
        // TearDown puts the earlier callback back.
        cbMensagemUtils = std::make_shared<TMessageCallback>([this](const nlohmann::json& arg) {
            mensagens.append(QString::fromStdString(arg.get<std::string>()));
            return nlohmann::json(false);
        });
        modulo = std::make_unique<TdmIntegracaoContabil>();
        // The two 2102 items are not adjacent and add up to 550.00 + 552.50 = 1102.50. With 259.90
        // for 2403 the items reach exactly 1362.40, so nothing is left to share out.
        GravaNota(2277, 3, "1362.40", {{2102, "550.00"}, {2403, "259.90"}, {2102, "552.50"}});
    }
    void TearDown() override {
        // The module goes before the base class tears down the connection it was used with.
        modulo.reset();
        cbMensagemUtils = anterior;
        ConexaoDeTeste::TearDown();
    }

    // An incoming invoice of the demo's entry transaction, entered on 2026-03-10.
    void GravaNota(int numero, int operacao, const char* total, std::initializer_list<TItemNota> itens) {
        // The fixed key values (1, 1, '1', 'P21', 0) must match those in the item insert below,
        // since they tie the items to their header.
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, OPERACAO, TOT_NOTA_FISCAL, "
                               "DTA_ENTRADA_SAIDA) values (1, 1, %1, '1', 'P21', 0, 'F', %2, %3, "
                               "TO_DATE('10/03/2026', 'DD/MM/YYYY'))")
                    .arg(numero)
                    .arg(operacao)
                    .arg(QLatin1String(total)));
        int ordem = 0;
        for (const TItemNota& item : itens) {
            Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                                   "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, CODFISCAL_OPERACAO, "
                                   "VAL_TOTAL_NOTA_ITEM) values (1, 1, %1, '1', 'P21', 0, %2, %3, %4)")
                        .arg(numero)
                        .arg(++ordem)
                        .arg(item.CFOP)
                        .arg(QLatin1String(item.Valor)));
        }
    }

    // The refusal cases fill this by position, as in {"N", 999}, so reordering the fields would
    // change what those cases pass.
    struct TOpcoes {
        QString Origem = QStringLiteral("N");
        double Numero = kNumero;
        bool ValLiquido = false;
        bool AbateuISSQN = false;
        bool AbateuPCC = false;
    };
    // The literal 7 is the user, which the first test finds again in the USUARIO column. The
    // operation is fixed to kOperacao, so an invoice of another operation needs a direct call to
    // the module.
    bool Integra(const TOpcoes& o) {
        return modulo->IntegraContabilidade(o.Origem, dmConexao->SQLConnection, 7, 1, 1, kOperacao, 0, o.Numero,
                                            o.ValLiquido, o.AbateuISSQN, o.AbateuPCC);
    }
    // Each row comes back as one string with its columns joined by a bar. Formatting VALOR to two
    // decimals makes the comparison textual and free of floating-point noise.
    QStringList Lancamentos() {
        return Linhas(QStringLiteral(
            "select SEQUENCIA, CODFISCAL_OPERACAO, CODIGO_CONTABIL, NATUREZA, CONTA, printf('%.2f', VALOR), "
            "NUMERO_NOTA_FISCAL, USUARIO from CTB_LANCAMENTO_NF order by SEQUENCIA"));
    }
    QString Total(const char* natureza) {
        return Linhas(QStringLiteral("select printf('%.2f', sum(VALOR)) from CTB_LANCAMENTO_NF where NATUREZA = '") +
                      QLatin1String(natureza) + QStringLiteral("'"))
            .value(0);
    }

    std::shared_ptr<TMessageCallback> anterior;
    std::unique_ptr<TdmIntegracaoContabil> modulo;
    // Grows with each message, so a test that counts messages per call has to clear it first.
    QStringList mensagens;
};

TEST_F(IntegracaoContabil, BooksEachCfopAsADebitAndACreditOfItsCodeOnceHoweverOftenItRuns) {
    ASSERT_TRUE(Integra({})) << mensagens.join(QStringLiteral(" / ")).toStdString();
    // The second run must leave the same four rows, still numbered 1 to 4, rather than add four
    // more.
    ASSERT_TRUE(Integra({}));

    EXPECT_EQ(Lancamentos(), (QStringList{
                                 QStringLiteral("1|2102|2102|D|1.1.4.01.001|1102.50|2277|7"),
                                 QStringLiteral("2|2102|2102|C|2.1.1.01.001|1102.50|2277|7"),
                                 QStringLiteral("3|2403|2403|D|1.1.4.01.001|259.90|2277|7"),
                                 QStringLiteral("4|2403|2403|C|2.1.1.01.001|259.90|2277|7"),
                             }));
    EXPECT_TRUE(mensagens.isEmpty());
    // Dated by the invoice's entry, not by the processing date.
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from CTB_LANCAMENTO_NF C join FAT_MOVIMENTO_CAPA F on "
                                    "(F.OPERACAO = C.OPERACAO and F.DTA_ENTRADA_SAIDA = C.DTA_LANCAMENTO)")),
              QStringList{QStringLiteral("4")});
}

// A total (with taxes) above the items' sum is shared in proportion to them.
TEST_F(IntegracaoContabil, SharesTheTotalByTheItemsAndLeavesTheRoundingToTheLargestShare) {
    // The items sum to 11089.20, so the factor is 12694.97 / 11089.20, about 1.144805. That gives
    // 3148.06 -> 3603.91 and 7941.14 -> 9091.06, which together make 12694.97 again.
    GravaNota(48213, 6, "12694.97", {{1102, "3148.06"}, {1403, "7941.14"}});
    ASSERT_TRUE(modulo->IntegraContabilidade(QStringLiteral("N"), dmConexao->SQLConnection, 7, 1, 1, 6, 0, 48213,
                                             false, false, false));
    EXPECT_EQ(Linhas(QStringLiteral("select CODFISCAL_OPERACAO, printf('%.2f', VALOR) from CTB_LANCAMENTO_NF "
                                    "where NATUREZA = 'D' order by SEQUENCIA")),
              (QStringList{QStringLiteral("1102|3603.91"), QStringLiteral("1403|9091.06")}));
    EXPECT_EQ(Total("C"), QStringLiteral("12694.97"));
}

TEST_F(IntegracaoContabil, TheNetValueLeavesOutOnlyTheDeductedWithholdings) {
    // PIS, COFINS and CSLL add up to 46.50 and go together under the PCC flag, while the ISS of 10
    // has its own.
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set VAL_ISS_RETIDO = 10, VAL_PIS_SUBST_TRIBUTARIA = 6.5, "
                           "VAL_COFINS_SUBST_TRIBUTA = 30, VAL_CSLL = 10 where OPERACAO = 3"));
    // Without ValLiquido the two deduction flags have no effect, as the first row shows. With it,
    // 1362.40 loses 10 for ISSQN, 46.50 for PCC, or 56.50 for both, leaving 1305.90.
    const struct {
        bool ValLiquido, ISSQN, PCC;
        const char* Total;
    } casos[] = {
        {false, true, true, "1362.40"},
        {true, false, false, "1362.40"},
        {true, true, false, "1352.40"},
        {true, false, true, "1315.90"},
        {true, true, true, "1305.90"},
    };
    // Every pass books the same invoice again, so the totals hold only because a new run replaces
    // the earlier entries.
    for (const auto& caso : casos) {
        TOpcoes opcoes;
        opcoes.ValLiquido = caso.ValLiquido;
        opcoes.AbateuISSQN = caso.ISSQN;
        opcoes.AbateuPCC = caso.PCC;
        ASSERT_TRUE(Integra(opcoes));
        EXPECT_EQ(Total("D"), QLatin1String(caso.Total)) << caso.ValLiquido << caso.ISSQN << caso.PCC;
        EXPECT_EQ(Total("C"), QLatin1String(caso.Total));
    }
}

// A refusal answers false, tells why through the callback and leaves the entries as they were.
TEST_F(IntegracaoContabil, ARefusalTellsWhyAndKeepsTheEarlierEntries) {
    ASSERT_TRUE(Integra({}));
    const QStringList antes = Lancamentos();
    // The cases share one database and each Preparo stays in force for those after it, so their
    // order matters. The ISS of 5000 does not disturb the later cases because they leave
    // ValLiquido off. A null Mensagem means that only the error prefix is checked.
    const struct {
        const char* Caso;
        const char* Preparo;
        TOpcoes Opcoes;
        const char* Mensagem;
    } casos[] = {
        {"another origin", nullptr, {QStringLiteral("V")}, "Origem de documento [V] não contabilizada."},
        {"no invoice", nullptr, {QStringLiteral("N"), 999}, "Nota fiscal [999] da operação [3] não encontrada."},
        {"below zero", "update FAT_MOVIMENTO_CAPA set VAL_ISS_RETIDO = 5000 where OPERACAO = 3",
         {QStringLiteral("N"), kNumero, true, true, false},
         "Valor contábil negativo na nota fiscal [2277]."},
        {"a write fails",
         "create trigger CTB_FALHA before insert on CTB_LANCAMENTO_NF when NEW.SEQUENCIA = 3 begin select "
         "raise(abort, 'disco cheio'); end",
         {},
         nullptr},
        {"no code", "delete from FAT_CODIGO_CONTABIL where CODFISCAL_OPERACAO = 2403",
         {},
         "Código contábil não cadastrado para a transação [P21] e CFOP [2403]."},
    };
    for (const auto& caso : casos) {
        mensagens.clear();
        if (caso.Preparo) {
            Executa(QString::fromUtf8(caso.Preparo));
        }
        EXPECT_FALSE(Integra(caso.Opcoes)) << caso.Caso;
        // Asserted rather than expected because the next lines index mensagens[0].
        ASSERT_EQ(mensagens.size(), 1) << caso.Caso;
        EXPECT_TRUE(mensagens[0].startsWith(QStringLiteral("mtError#$#"))) << mensagens[0].toStdString();
        if (caso.Mensagem) {
            EXPECT_EQ(mensagens[0], QStringLiteral("mtError#$#") + QString::fromUtf8(caso.Mensagem));
        }
        EXPECT_EQ(Lancamentos(), antes) << caso.Caso;
        // A transaction left open here would carry over into the next case.
        EXPECT_FALSE(dmConexao->SQLConnection->InTransaction()) << caso.Caso;
    }
}

}  // namespace
