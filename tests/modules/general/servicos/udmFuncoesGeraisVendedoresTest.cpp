// The sellers of an invoice, the customer's pool mark and the economic-lot discount on the
// embedded database.
#include "../funcoes/FuncoesGeraisNoBanco.h"

namespace {

// Runs seller upkeep, the pool mark and the lot discount against real tables, judging them by the
// rows left behind and the messages recorded. SetUp has to create the functions before it can take
// the server pointer out of them. Manutencao sends a seller change to one fixed invoice key and
// Vendedores reads back what was stored. The callback gathers messages through a whole test, so
// checks on its texts depend on the calls made before them.
class VendedoresTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaFuncoes();
        servidor = funcoes->dmFuncoesGeraisServer;
    }
    bool Manutencao(const char* operacao, int vendedor, const char* tipo, int novo = -1) {
        return servidor->ManutencaoVendedorNota(QString::fromLatin1(operacao), 1, 1, 1234, QStringLiteral("1"),
                                                QStringLiteral("S51"), 1, vendedor, QString::fromLatin1(tipo),
                                                &callback, novo);
    }
    QStringList Vendedores() {
        return Linhas(QStringLiteral("select VENDEDOR || TIPO_VENDEDOR from FAT_NOTAS_VENDEDOR order by VENDEDOR"));
    }
    TdmFuncoesGeraisServer* servidor = nullptr;
    CallbackGravado callback;
};

TEST_F(VendedoresTest, UpkeepKeepsOneNormalSellerFirst) {
    // The type asked for gives way to the invoice's state: the first seller is stored as N though
    // A was passed, and the second as A though N was passed.
    EXPECT_TRUE(Manutencao("insert", 10, "A"));
    EXPECT_TRUE(Manutencao("INSERT", 20, "N"));
    EXPECT_EQ(Vendedores(), QStringList({QStringLiteral("10N"), QStringLiteral("20A")}));
    EXPECT_TRUE(servidor->ExisteVendedorTipo(1, 1, 1234, QStringLiteral("1"), QStringLiteral("S51"), 1,
                                             QStringLiteral("n"), 10));
    EXPECT_FALSE(servidor->ExisteVendedorTipo(1, 1, 1234, QStringLiteral("1"), QStringLiteral("S51"), 1,
                                              QStringLiteral("X"), -1));

    // Three refusals, in the order of the messages below: 20 is already on the invoice, 10 cannot
    // turn into 20 for the same reason, and 10 is the normal seller while 20 is still attached.
    EXPECT_FALSE(Manutencao("INSERT", 20, "A"));
    EXPECT_FALSE(Manutencao("UPDATE", 10, "N", 20));
    EXPECT_FALSE(Manutencao("DELETE", 10, "N"));
    EXPECT_EQ(callback.Textos,
              QStringList({QStringLiteral("mtError#$#[Erro 2353] O vendedor selecionado já está associado a esta "
                                          "nota fiscal."),
                           QStringLiteral("mtError#$#[Erro 2353] O vendedor selecionado já está associado a esta "
                                          "nota fiscal."),
                           QStringLiteral("mtError#$#[Erro 2354] O vendedor normal não pode ser excluído se "
                                          "existirem vendedores agregados")}));
    // Without a new seller (novo stays -1) an update is refused; with 30 it replaces the seller
    // and keeps type N.
    EXPECT_FALSE(Manutencao("UPDATE", 10, "N"));
    EXPECT_TRUE(Manutencao("UPDATE", 10, "N", 30));
    EXPECT_EQ(Vendedores(), QStringList({QStringLiteral("20A"), QStringLiteral("30N")}));

    callback.Textos.clear();
    // The attached seller has to go first; after that the normal one may be deleted too.
    EXPECT_TRUE(Manutencao("DELETE", 20, "A"));
    EXPECT_TRUE(Manutencao("DELETE", 30, "N"));
    EXPECT_TRUE(Vendedores().isEmpty());
    // Both deletions return true, yet one message is queued, so a message here does not mean
    // failure.
    ASSERT_EQ(callback.Textos.size(), 1);
    EXPECT_TRUE(callback.Textos.at(0).startsWith(QStringLiteral("mtError#$#[Erro 2355] ")));
    EXPECT_FALSE(Manutencao("MERGE", 30, "N"));
}

TEST_F(VendedoresTest, PoolMarkIsBoundAndLotDiscountByNumber) {
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, BOLSAO) values (900, 'X', null), (901, "
                           "'Y', 'N')"));
    servidor->AtualizaClienteBolsao(900, QStringLiteral("S"), &callback);
    // A null value leaves the S of the call before in place.
    servidor->AtualizaClienteBolsao(900, QString(), &callback);
    EXPECT_EQ(Linhas(QStringLiteral("select BOLSAO from FAT_CLIENTE order by CLIENTE")),
              QStringList({QStringLiteral("S"), QStringLiteral("N")}));
    EXPECT_TRUE(callback.Textos.isEmpty());
    // The value stays a value: too long for the column, it fails and changes nothing.
    servidor->AtualizaClienteBolsao(900, QStringLiteral("N' where 1=1 --"), &callback);
    EXPECT_EQ(Linhas(QStringLiteral("select BOLSAO from FAT_CLIENTE order by CLIENTE")),
              QStringList({QStringLiteral("S"), QStringLiteral("N")}));
    EXPECT_EQ(callback.Textos, QStringList{QStringLiteral("mtError#$#[Erro 2479] Erro ao atualizar [Campo \"Bolsão\" "
                                                          "do Cadastro de Clientes].")});

    // The second argument picks the discount column: 1 reads DESCONTO_1 (2.5) and 5 reads
    // DESCONTO_5 (9). Number 6 and the unknown item 78 both give 0 instead of an error.
    Executa(QStringLiteral("insert into PEC_LOTE_ECONOMICO (EMPRESA, COD_LOTE, DESCONTO_1, DESCONTO_5) values (1, "
                           "3, 2.5, 9)"));
    Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, LOTE_ECONOMICO) values (1, 77, 3)"));
    EXPECT_DOUBLE_EQ(servidor->DescontoLoteEconomico(77, 1), 2.5);
    EXPECT_DOUBLE_EQ(servidor->DescontoLoteEconomico(77, 5), 9);
    EXPECT_DOUBLE_EQ(servidor->DescontoLoteEconomico(77, 6), 0);
    EXPECT_DOUBLE_EQ(servidor->DescontoLoteEconomico(78, 1), 0);
}

}  // namespace
