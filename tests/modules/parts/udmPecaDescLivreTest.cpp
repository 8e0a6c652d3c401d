// The recomputation of a billing invoice before its consolidation, on the demo database through client
// datasets that apply each post: the free discount and the charges spread over the items, the
// refusals that leave the invoice untouched, the withholdings and the finished status.
#include "PecasNoBanco.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/DataSource.h"
#include "platform/sql/SQLDataSet.h"

namespace {

// A client dataset over one table of the program's connection, applying every post at once.
struct TConjunto {
    // Wires query, provider, client dataset and data source in that order, each one pointing to
    // the one before. The handler set on cds captures this, so the object must stay at its
    // address; the fixture holds it by unique_ptr.
    TConjunto(const QString& tabela, const QString& sql, const QStringList& chave) : sds(nullptr) {
        sds.SetSQLConnection(dmConexao->SQLConnection);
        sds.SetCommandText(sql);
        // The flags are set after opening because the fields exist only then, and the handler runs
        // again at each reopening.
        sds.AfterOpen = [chave](TDataSet& ds) {
            for (int i = 0; i < ds.FieldCount(); ++i) {
                ds.Fields(i).ProviderFlags = pfInUpdate;
            }
            // Together with upWhereKeyOnly this makes an update find its row by the key alone. A
            // row whose other columns were changed by direct SQL can still be posted.
            for (const QString& nome : chave) {
                ds.FieldByName(nome).ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
            }
        };
        dsp.SetDataSet(&sds);
        dsp.UpdateMode = upWhereKeyOnly;
        dsp.OnGetTableName = [tabela](TDataSetProvider&, TDataSet&, QString& nome) { nome = tabela; };
        cds.SetProvider(&dsp);
        // Brings the parameters of the query to the client dataset, where the caller can fill
        // them. The items query has six.
        cds.FetchParams();
        // Zero is the number of errors tolerated. The assertion leaves only this handler: the test
        // is marked as failed but goes on.
        cds.AfterPost = [this](TDataSet&) { ASSERT_EQ(cds.ApplyUpdates(0), 0); };
        dts.SetDataSet(&cds);
    }
    // The order of the members matters: they are destroyed in reverse, so each goes before the one
    // it points to.
    TSQLDataSet sds;
    TDataSetProvider dsp;
    TClientDataSet cds;
    TDataSource dts;
};

const QStringList kChave = {"EMPRESA", "REVENDA", "NUMERO_NOTA_FISCAL", "SERIE_NOTA_FISCAL", "TIPO_TRANSACAO",
                            "CONTADOR"};

// Works on invoice 900, counter 1, of transaction V91. Tests store the rows by SQL, let Valida
// recompute them through the datasets, and read the tables again, so what is compared is what was
// really written.
class DescLivre : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        CriaPeca();
        nota = std::make_unique<TConjunto>(
            QStringLiteral("FAT_MOVIMENTO_CAPA"),
            QStringLiteral("select * from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 900 and CONTADOR = 1"), kChave);
        // Nothing in the fixture fills these parameters or opens the set: it is handed over
        // closed, and the recomputation selects the items of the header.
        itens = std::make_unique<TConjunto>(
            QStringLiteral("FAT_MOVIMENTO_ITEM"),
            QStringLiteral("select * from FAT_MOVIMENTO_ITEM where EMPRESA = :Empresa and REVENDA = :Revenda and "
                           "NUMERO_NOTA_FISCAL = :NumeroNota and SERIE_NOTA_FISCAL = :SerieNota and TIPO_TRANSACAO = "
                           ":TipoTransacao and CONTADOR = :Contador order by ORDEM"),
            kChave + QStringList{"ORDEM"});
        Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V91', "
                               "'S', 'V')"));
        // With this flag the customer withholds the ISS, which the branch rate below sets at 5
        // percent.
        Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, ISENTAR_ISS) values (9100, 'Oficina Sul', 'S')"));
        Executa(QStringLiteral("update GER_REVENDA set PCT_ISSQN = 5, CALCULAR_RETENCAO_ISSQN = 'S' where EMPRESA = 1 "
                               "and REVENDA = 1"));
        Executa(QStringLiteral("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, NAO_RETER_ISSQN) values "
                               "(1, 1, 77, 'S')"));
    }
    // The datasets use the program's connection and are released before the base class takes its
    // setup down.
    void TearDown() override {
        itens.reset();
        nota.reset();
        PecasNoBanco::TearDown();
    }
    // A header of invoice 900 (counter 1 unless told) with its merchandise, discount and freight.
    void Capa(double mercadoria, double desconto, double frete, const char* extra = "", int contador = 1) {
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                               "TIPO_TRANSACAO, CONTADOR, STATUS, CLIENTE, TOT_MERCADORIA, VALDESCONTO, VAL_FRETE, "
                               "TOT_NOTA_FISCAL) values (1, 1, 900, '1', 'V91', %1, 'A', 9100, %2, %3, %4, 0)")
                    .arg(contador)
                    .arg(mercadoria)
                    .arg(desconto)
                    .arg(frete));
        // extra is a piece of SQL, column = value, placed as it stands after set; an empty text
        // leaves the header as inserted.
        if (*extra) {
            Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set %1 where CONTADOR = %2")
                        .arg(QLatin1String(extra))
                        .arg(contador));
        }
    }
    void Item(int ordem, double valor, const char* tipo = "I") {
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                               "TIPO_TRANSACAO, CONTADOR, ORDEM, TIPO, VAL_TOTAL_NOTA_ITEM, VAL_DESCONTO) values (1, 1, "
                               "900, '1', 'V91', 1, %1, '%2', %3, 0)")
                    .arg(ordem)
                    .arg(QLatin1String(tipo))
                    .arg(valor));
    }
    // A test that changes the header by SQL between two calls closes nota first, so that opening
    // it here reads the new row.
    bool Valida(bool gravarDados = false, bool imprimeNota = false) {
        nota->cds.Open();
        return peca->ValidaItensDescLivre(&nota->dts, &itens->dts, gravarDados, imprimeNota, 0, false, false);
    }
    QStringList Itens(const char* colunas) {
        return Linhas(QStringLiteral("select %1 from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 900 order by ORDEM")
                          .arg(QLatin1String(colunas)));
    }
    // Does not filter by counter, so each header numbered 900 is returned, in counter order.
    QStringList CapaLida(const char* colunas) {
        return Linhas(QStringLiteral("select %1 from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 900 order by "
                                     "CONTADOR")
                          .arg(QLatin1String(colunas)));
    }

    std::unique_ptr<TConjunto> nota, itens;
};

TEST_F(DescLivre, TheFreeDiscountIsSpreadOverTheItemsByTheirShare) {
    Capa(100, 10, 0);
    Item(1, 30);
    Item(2, 70);
    Item(3, 0);  // no value: no share and no division by zero
    ASSERT_TRUE(Valida());
    // The discount is 10 percent of the merchandise, so 30 gives 3 and 70 gives 7. The total
    // becomes 100 - 10 = 90, and the status stays A because finishing was not asked for.
    EXPECT_EQ(Itens("VAL_DESCONTO, PER_DESCONTO, CALCULADO"),
              QStringList({"3|10|S", "7|10|S", "0|0|S"}));
    EXPECT_EQ(CapaLida("VALDESCONTO, TOT_NOTA_FISCAL, STATUS"), QStringList({"10|90|A"}));
}

TEST_F(DescLivre, TheFreightRemainderGoesToTheFirstItemWithFreight) {
    Capa(100, 0, 10);
    Item(1, 33.33);
    Item(2, 33.33);
    Item(3, 33.34);
    ASSERT_TRUE(Valida());
    // Each share rounds to 3.33 (33.34 percent of 10 is 3.334), which adds up to 9.99. The missing
    // 0.01 goes to item 1.
    EXPECT_EQ(Itens("VAL_FRETE"), QStringList({"3.34", "3.33", "3.33"}));
    EXPECT_EQ(CapaLida("TOT_NOTA_FISCAL"), QStringList({"110"}));
}

// Every refusal comes before any item changes: the invoice stays as stored.
TEST_F(DescLivre, RefusalsWarnAndLeaveTheInvoiceUntouched) {
    struct TCaso {
        double mercadoria, frete;
        const char* aviso;
    };
    // First a freight with no merchandise to spread it over, then a header one cent above the sum
    // of its items, 60 + 40 = 100.
    const TCaso casos[] = {
        {0, 10, "Para informar valor de frete é necessário informar o total de mercadorias!"},
        {100.01, 0,
         "Atenção! Total de Mercadorias Informado: [100,01].\r\nTotal de Mercadorias Calculado: [100,00].\r\n"
         "Consolidação não será executada!"},
    };
    for (const TCaso& caso : casos) {
        Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 900"));
        Executa(QStringLiteral("delete from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 900"));
        // The set still holds the previous case's header; closing it makes Valida read the new
        // one.
        nota->cds.Close();
        Capa(caso.mercadoria, 0, caso.frete);
        Item(1, 60);
        Item(2, 40, "S");
        Item(3, 0);
        // Turns the service into merchandise, so the items add up to 100, and stores a freight of
        // 1 that a spreading begun before the refusal would overwrite.
        Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_FRETE = 1, TIPO = 'I' where ORDEM = 2"));
        const QStringList antes = Itens("*");
        EXPECT_FALSE(Valida()) << caso.aviso;
        EXPECT_EQ(Mensagens().value(Mensagens().size() - 1), QString::fromUtf8(caso.aviso));
        EXPECT_EQ(Itens("*"), antes);
    }
}

// The department's refusal of ISS withholding holds for its own invoice, not for the next one.
TEST_F(DescLivre, TheDepartmentRefusalOfWithholdingDoesNotOutliveItsInvoice) {
    Capa(0, 0, 0, "DEPARTAMENTO = 77");
    Item(1, 200, "S");
    ASSERT_TRUE(Valida());
    // The item is a service of 200 and would carry ISS at 5 percent, but department 77 blocks both
    // the base and the tax.
    EXPECT_EQ(Itens("VAL_BASE_ISSQN_RETIDO, VAL_ISS_RETIDO"), QStringList({"0|0"}));
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DEPARTAMENTO = null"));
    nota->cds.Close();
    // Runs on the same peca object, so a refusal remembered from the first call would still give
    // zeros here.
    ASSERT_TRUE(Valida());
    EXPECT_EQ(Itens("VAL_BASE_ISSQN_RETIDO, VAL_ISS_RETIDO"), QStringList({"200|10"}));
    // The service of 200 less the withheld 200 x 5% = 10 leaves 190.
    EXPECT_EQ(CapaLida("TOT_SERVICOS, VAL_ISS_RETIDO, TOT_NOTA_FISCAL"), QStringList({"200|10|190"}));
}

TEST_F(DescLivre, IncomeTaxBelowTheMinimumIsDroppedFromEveryItem) {
    // The minimum of 10 is above the 5 that the item carries, so the income tax is not withheld.
    Executa(QStringLiteral("update GER_REVENDA set VAL_MINIMO_RETER_IRRF = 10 where EMPRESA = 1 and REVENDA = 1"));
    Capa(0, 0, 0);
    Item(1, 100, "S");
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set INCIDE_IRRF = 'S', BASE_DESCONTO_IRRF = 100, "
                           "VAL_DESCONTO_IRRF = 5, PCT_IRRF = 5, DESC_CATEGORIA_IRRF = 'Servicos'"));
    ASSERT_TRUE(Valida());
    // Base, rate and category are cleared along with the amount, leaving no trace of a tax that
    // was not charged.
    EXPECT_EQ(Itens("VAL_DESCONTO_IRRF, BASE_DESCONTO_IRRF, PCT_IRRF, DESC_CATEGORIA_IRRF"),
              QStringList({"0|0|0|<null>"}));
    // The customer withholds ISS (5 of 100): the total is net of it, not of the dropped income tax.
    EXPECT_EQ(CapaLida("VAL_IMPOSTO_RENDA, VAL_ISS_RETIDO, TOT_NOTA_FISCAL"), QStringList({"0|5|95"}));
}

// Finishing the invoice marks its own row: another counter of the same number stays open.
TEST_F(DescLivre, FinishingMarksOnlyTheInvoiceOfItsCounter) {
    Capa(100, 10, 0);
    // Shares number, series and transaction with the first header; only the counter tells them
    // apart.
    Capa(100, 0, 0, "", 2);
    Item(1, 100);
    // The first argument asks for the invoice to be finished, which turns its status from A to F.
    ASSERT_TRUE(Valida(true));
    EXPECT_EQ(CapaLida("CONTADOR, STATUS, TOT_NOTA_FISCAL"), QStringList({"1|F|100", "2|A|0"}));
}

}  // namespace
