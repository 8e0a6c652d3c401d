// Workshop orders, budgets and invoice items linked to the oldest incoming line of a two-taxation
// part, and the balances those links lower.
#include "../funcoes/FuncoesGeraisNoBanco.h"

#include <QTemporaryDir>

#include "modules/general/taxes/uBitributacaoClasses.h"
#include "platform/text/Exceptions.h"

namespace {

// Item 9601 has three incoming lines with balances 0, 3 and 10, from oldest to newest. The tests
// ask for 5 pieces, more than the oldest usable line holds, so the answer shows which line was
// taken: 3 from invoice 96001, 5 from 96002.
class VinculosBitributacao : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaGeral();
        CriaFuncoes();
        Aplicacao->Bitributacao = true;
        // Any file written below the program folder lands in a temporary one and goes away with
        // the test.
        Aplicacao->PastaExecutavel = pasta.path();
        Executa("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 9601, 'P-9601')");
        // Two incoming lines with a balance (the older one first) and one already used up.
        Executa("insert into PEC_PECA_DUAS_TRIBUTACOES (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                "TIPO_TRANSACAO, CONTADOR, ITEM_ESTOQUE, ORDEM_ITEM_NF, OPERACAO_ENTRADA_SAIDA, STATUS, "
                "DATA_HORA_ENTRADA_SAIDA, QTDE_NOTA, QTDE_SALDO, CODTRIBUTACAO_ITEM, CODFISCAL_OPERACAO) values "
                "(1, 1, 96001, '1', 'E51', 1, 9601, 1, 'E', 'F', to_date('2026-01-10', 'YYYY-MM-DD'), 10, 3, 60, 1403), "
                "(1, 1, 96002, '1', 'E51', 1, 9601, 1, 'E', 'F', to_date('2026-02-10', 'YYYY-MM-DD'), 10, 10, 60, 1403), "
                "(1, 1, 96000, '1', 'E51', 1, 9601, 1, 'E', 'F', to_date('2025-12-10', 'YYYY-MM-DD'), 10, 0, 60, 1403)");
        pedido.Empresa = 1;
        pedido.Revenda = 1;
        pedido.Contato = 9650;
        pedido.NroDocumento = 9660;
        pedido.NroSolicitacao = 1;
        pedido.NroLancamento = 1;
        // O stands for a workshop order here. The budget test switches it to B, which changes both
        // the table of links and the treatment of the balance.
        pedido.TipoAtendimento = "O";
        nota.Empresa = 1;
        nota.Revenda = 1;
        nota.NumeroNotaFiscal = 96500;
        nota.SerieNotaFiscal = "1";
        nota.TipoTransacao = "P21";
        nota.Contador = 1;
    }
    // One "invoice|balance" text per incoming line, in invoice order. Comparing the whole list
    // also proves that the other lines were left alone.
    QStringList Saldos() {
        return Linhas("select NUMERO_NOTA_FISCAL, QTDE_SALDO from PEC_PECA_DUAS_TRIBUTACOES where ITEM_ESTOQUE = "
                      "9601 order by NUMERO_NOTA_FISCAL");
    }
    // Asks for 5 pieces of item 9601 for the invoice in nota. A command that isn't empty replaces
    // the method's own search for incoming lines, and option E stores the reference without
    // lowering the balance.
    double Referencia(const QString& opcao, const QString& comando = QString()) {
        return funcoes->GravaFatMovimentoItemReferencia(nota, 9601, 1, 5, nullptr, comando, opcao);
    }

    QTemporaryDir pasta;
    TNFRequest_Bitrib_Oficina pedido;
    TNFRequest_bitributacao nota;
};

}  // namespace

TEST_F(VinculosBitributacao, AnOrderPartTakesTheOldestLineOnce) {
    // Invoice 96000 is older but has no balance left, so 96001 is taken. It covers only 3 of the 5
    // pieces, and its balance drops from 3 to 0. The other 2 pieces are not taken from 96002.
    EXPECT_DOUBLE_EQ(funcoes->GravaOficinaMaisTrib(pedido, 9601, 5), 3);
    EXPECT_EQ(Linhas("select NRO_OS, NRO_LANCAMENTO, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
                     "CODFISCAL_OPERACAO_E from OFI_PECA_OS_MAISTRIB where CONTATO = 9650"),
              QStringList{"9660|1|96001|1|E51|1403"});
    EXPECT_EQ(Saldos(), (QStringList{"96000|0", "96001|0", "96002|10"}));

    // The same launch again: already linked, its balance is not lowered a second time.
    Executa("update PEC_PECA_DUAS_TRIBUTACOES set QTDE_SALDO = 3 where NUMERO_NOTA_FISCAL = 96001");
    // The balance was put back to 3 by hand, so a second lowering would show up as 0 in the list
    // below.
    EXPECT_DOUBLE_EQ(funcoes->GravaOficinaMaisTrib(pedido, 9601, 5), 3);
    EXPECT_EQ(Linhas("select count(*) from OFI_PECA_OS_MAISTRIB where CONTATO = 9650"), QStringList{"1"});
    EXPECT_EQ(Saldos(), (QStringList{"96000|0", "96001|3", "96002|10"}));

    EXPECT_DOUBLE_EQ(funcoes->GravaOficinaMaisTrib(pedido, 9602, 5), 0) << "an item without incoming lines";
}

TEST_F(VinculosBitributacao, ABudgetLinksTheFirstLineNotYetLinkedAndKeepsTheBalances) {
    pedido.TipoAtendimento = "B";
    Executa("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
            "ITEM_ESTOQUE, QUANTIDADE, SITUACAO) values (1, 1, 9650, 1, 1, 9601, 5, 1)");
    // A budget only reserves the link: 3 is the smaller of the 5 asked and the balance of 96001,
    // and that balance stays at 3.
    EXPECT_DOUBLE_EQ(funcoes->GravaOficinaMaisTrib(pedido, 9601, 5), 3);
    // Launch 1 is linked now: asking again answers the whole quantity at once.
    EXPECT_DOUBLE_EQ(funcoes->GravaOficinaMaisTrib(pedido, 9601, 5), 5);
    pedido.NroLancamento = 2;
    // Launch 2 skips 96001 although it still has a balance, because launch 1 is linked to it. The
    // next line, 96002, holds 10 and covers all 5 pieces.
    EXPECT_DOUBLE_EQ(funcoes->GravaOficinaMaisTrib(pedido, 9601, 5), 5);
    EXPECT_EQ(Linhas("select NRO_LANCAMENTO, NUMERO_NOTA_FISCAL_E from OFI_ORCAMENTO_MAISTRIB where CONTATO = 9650 "
                     "order by NRO_LANCAMENTO"),
              (QStringList{"1|96001", "2|96002"}));
    EXPECT_EQ(Saldos(), (QStringList{"96000|0", "96001|3", "96002|10"}));
}

TEST_F(VinculosBitributacao, InvoiceItemReferencesItsIncomingLine) {
    // The smaller of the 5 pieces asked and the 3 left on 96001, the oldest line with a balance.
    EXPECT_DOUBLE_EQ(Referencia("E"), 3);
    EXPECT_EQ(Saldos(), (QStringList{"96000|0", "96001|3", "96002|10"})) << "option E keeps the balance";
    EXPECT_EQ(Linhas("select NUMERO_NOTA_FISCAL, TIPO_TRANSACAO, ORDEM, REF_NUMERO_NOTA_FISCAL, REF_ORDEM, "
                     "REF_ITEM_NF from FAT_MOVIMENTO_ITEM_REFERENCIA where NUMERO_NOTA_FISCAL = 96500"),
              QStringList{"96500|P21|1|96001|1|9601"});

    // The reference exists already: nothing is stored, so no balance is lowered either.
    EXPECT_THROW(Referencia(""), Exception);
    EXPECT_EQ(Saldos(), (QStringList{"96000|0", "96001|3", "96002|10"}));

    // A new counter makes a new key, so the reference can be stored, and without option E the
    // balance of 96001 goes from 3 to 0.
    nota.Contador = 2;
    EXPECT_DOUBLE_EQ(Referencia(""), 3);
    EXPECT_EQ(Saldos(), (QStringList{"96000|0", "96001|0", "96002|10"}));

    nota.Contador = 3;
    // Invoice 96002 still has 10 pieces, so this result proves that the given command was used.
    // With no line to take, the method answers 100000, unlike the workshop method, which answers
    // 0.
    EXPECT_DOUBLE_EQ(Referencia("", "select * from PEC_PECA_DUAS_TRIBUTACOES where 1 = 0"), 100000);
    Executa("update PEC_PECA_DUAS_TRIBUTACOES set QTDE_SALDO = 0");
    // Same answer through the method's own search, once no line has a balance.
    EXPECT_DOUBLE_EQ(Referencia(""), 100000);
}

TEST_F(VinculosBitributacao, AvailableLinesOldestFirst) {
    const std::unique_ptr<TClientDataSet> linhas = funcoes->BuscaQtdDisponivel_PecPecaDuasTributacoes(1, 1, 9601);
    // The pointer is checked first, because the lines below would dereference it.
    ASSERT_TRUE(linhas);
    // Two of the three lines: 96000 has no balance and is left out.
    ASSERT_EQ(linhas->RecordCount(), 2);
    linhas->First();
    EXPECT_EQ(linhas->FieldByName("NUMERO_NOTA_FISCAL").AsInteger(), 96001);
    EXPECT_EQ(linhas->FieldByName("ITEM_ESTOQUE_PUB").AsString(), "P-9601");
    // The used quantity starts at zero in the returned set, for the caller to fill in.
    EXPECT_DOUBLE_EQ(linhas->FieldByName("QuantidadeUtilizada").AsFloat(), 0);
}
