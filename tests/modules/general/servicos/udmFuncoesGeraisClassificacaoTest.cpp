// The special customer classification on the embedded database: the condition sets in order, the
// credit restriction, the revision counts of the model cycle and the quoted lists.
#include "../funcoes/FuncoesGeraisNoBanco.h"
#include "modules/general/sales/udmIntegracaoVornDMSFuncoesGerais.h"

namespace {

// SetUp gives customer 900 three vehicles, and each test adds the branch parameters or revision
// cycle it needs. Classifica runs the whole classification and writes the result to the customer,
// read back by Classe, while Testa tries one condition set alone without needing a CAC_PARAMETRO
// row. Both use 15/03/2026 as the reference date, so ages in months do not depend on the day the
// tests run.
class ClassificacaoTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaFuncoes();
        // The starting class X is neither a set number nor the N written when no set is met, so a
        // test can tell an untouched customer from one that was reclassified.
        Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, TIPOCLI) values (900, 'Frota Azul', 'X')"));
        Executa(QStringLiteral("insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 'GOL', 'VW')"));
        Executa(QStringLiteral("insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 'UNO', 'FI')"));
        Executa(QStringLiteral("insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA) values (1, 'GOL16', 'GOL')"));
        Executa(QStringLiteral("insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA) values (1, 'UNO10', 'UNO')"));
        // The three vehicles differ so that each filter splits them: two VW against one FI, two
        // new against one used, and two sold in 2025 against one sold in 2020.
        Veiculo(QStringLiteral("CH1"), QStringLiteral("GOL16"), QStringLiteral("N"), QStringLiteral("10/01/2025"));
        Veiculo(QStringLiteral("CH2"), QStringLiteral("GOL16"), QStringLiteral("U"), QStringLiteral("10/06/2020"));
        Veiculo(QStringLiteral("CH3"), QStringLiteral("UNO10"), QStringLiteral("N"), QStringLiteral("10/01/2025"));
    }
    // A vehicle needs three rows tied by the chassis: the follow-up sheet, the stock vehicle (code
    // V plus the chassis, such as VCH1) and the ownership by customer 900. The sale date goes into
    // both of the first two. The average of 1000 km a month is what turns months since the sale
    // into kilometres for the revision count.
    void Veiculo(const QString& chassi, const QString& modelo, const QString& novoUsado, const QString& venda) {
        Executa(QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (CHASSI, EMPRESA, REVENDA, MODELO, ANO_MODELO, "
                               "DTA_VENDA, KM_MEDIA) values ('%1', 1, 1, '%2', 2024, TO_DATE('%3', 'DD/MM/YYYY'), "
                               "1000)")
                    .arg(chassi, modelo, venda));
        Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, CHASSI, MODELO, NOVO_USADO, DTA_VENDA) "
                               "values (1, 'V%1', '%1', '%2', '%3', TO_DATE('%4', 'DD/MM/YYYY'))")
                    .arg(chassi, modelo, novoUsado, venda));
        Executa(QStringLiteral("insert into OFI_FICHA_PROPRIETARIO (CHASSI, CLIENTE, PROPRIETARIO_ATUAL) values "
                               "('%1', 900, 'S')")
                    .arg(chassi));
    }
    // The branch classifies with the given columns of the three sets.
    void Parametro(const QString& colunas, const QString& valores) {
        Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, CLASSIFICA_CLIENTE_ESPECIAL, %1) "
                               "values (1, 1, 'S', %2)")
                    .arg(colunas, valores));
    }
    int Classifica() {
        return funcoes->ClassificaCliente(dmConexao->SQLConnection, 1, 1, 900, QStringLiteral("ORACLE"),
                                          EncodeDate(2026, 3, 15), 0);
    }
    // The company, customer and date are fixed here, so a case states just what varies. A zero or
    // an empty text leaves that filter out.
    bool Testa(int nro, int aquisicao, int condicao, const char* marca, const char* modelo, const char* local,
               const char* novoUsado) {
        return funcoes->TestaParametroClassificacao(
            dmConexao->SQLConnection, 1, 900, nro, aquisicao, condicao, QString::fromUtf8(marca),
            QString::fromUtf8(modelo), QString::fromUtf8(local), QString::fromUtf8(novoUsado),
            QStringLiteral("ORACLE"), EncodeDate(2026, 3, 15));
    }
    // A cycle of the Gol: a 10,000 km / 12 month revision done by labour MO10, one at 20,000 km /
    // 24 months by MO20.
    void Ciclo() {
        Executa(QStringLiteral("insert into OFI_CICLO_MODELO (ID, MARCA, MODELO) values (1, 'VW', 'GOL16')"));
        Executa(QStringLiteral("insert into OFI_CICLO_MODELO_ANO (ID_CICLO_MODELO, ID_PERIODICO, ANO_INI, ANO_FIM) "
                               "values (1, 5, 2020, 2030)"));
        Executa(QStringLiteral("insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID_CICLO_TAB_PERIODICO, "
                               "TIPO_REVISAO_SERVICO, GRUPO_MANUTENCAO, KM, QTD_MESES, MAODEOBRA) values "
                               "(5, 1, 2, 10000, 12, 'MO10'), (5, 2, 2, 20000, 24, 'MO20')"));
        Executa(QStringLiteral("insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 10, 'MO10'), "
                               "(1, 20, 'MO20')"));
    }
    // A contact of the chassis of that revision type whose order did the service.
    void Revisao(int contato, const QString& chassi, int tipo, int servico) {
        Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI, TIPO_REVISAO_SERVICO) "
                               "values (1, 1, %1, '%2', %3)")
                    .arg(contato)
                    .arg(chassi)
                    .arg(tipo));
        Executa(QStringLiteral("insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ITEM, CONTATO, SERVICO, "
                               "SITUACAO) values (1, 1, %1, 1, %1, %2, 'N')")
                    .arg(contato)
                    .arg(servico));
    }
    // Class and date come back as one text, such as X|null. The coalesce is needed because joining
    // a null in SQL would make the whole text null.
    QString Classe() {
        return Linhas(QStringLiteral("select TIPOCLI || '|' || coalesce(DTA_INCLUSAO_ESPECIAL, 'null') from "
                                     "FAT_CLIENTE where CLIENTE = 900"))
            .value(0);
    }
};

TEST_F(ClassificacaoTest, FirstSetMetGivesItsClassAndTheDate) {
    // Set 1 asks for four vehicles; set 2 for two of brand VW (the list cut by the column's width);
    // set 3 would pass too but is never tried.
    Parametro(QStringLiteral("NRO_VEICULO_C1, CONDICAO_C1, NRO_VEICULO_C2, CONDICAO_C2, MARCA_C2, NRO_VEICULO_C3, "
                             "CONDICAO_C3"),
              QStringLiteral("4, 2, 2, 2, '''VW'',''FI', 1, 2"));
    EXPECT_EQ(Classifica(), 2);
    // The embedded database hands the date back as a number, hence the comparison with the numeric
    // form of EncodeDate.
    EXPECT_EQ(Classe(), QStringLiteral("2|") + QString::number(EncodeDate(2026, 3, 15)));

    // Now no set can be met: four and five vehicles exceed the three owned, and three VW exceed
    // the two. The class from the first run must be replaced by N and its date cleared.
    Executa(QStringLiteral("update CAC_PARAMETRO set NRO_VEICULO_C2 = 3, NRO_VEICULO_C3 = 5"));
    EXPECT_EQ(Classifica(), 0);
    EXPECT_EQ(Classe(), QStringLiteral("N|null"));
}

TEST_F(ClassificacaoTest, SwitchedOffOrCreditRestrictedLeavesTheCustomerAlone) {
    // One vehicle would be enough to meet this set, so a result of 0 can come only from the credit
    // restriction or the switch.
    Parametro(QStringLiteral("NRO_VEICULO_C1, CONDICAO_C1"), QStringLiteral("1, 2"));
    Executa(QStringLiteral("update FAT_CLIENTE set BLOQUEIO_CREDITO = '2' where CLIENTE = 900"));
    EXPECT_EQ(Classifica(), 0);
    EXPECT_EQ(Classe(), QStringLiteral("X|null"));

    // The restriction is lifted before the switch is turned off, so that each is tested on its
    // own.
    Executa(QStringLiteral("update FAT_CLIENTE set BLOQUEIO_CREDITO = null where CLIENTE = 900"));
    Executa(QStringLiteral("update CAC_PARAMETRO set CLASSIFICA_CLIENTE_ESPECIAL = 'N'"));
    EXPECT_EQ(Classifica(), 0);
    EXPECT_EQ(Classe(), QStringLiteral("X|null"));
}

TEST_F(ClassificacaoTest, ConditionSetFilters) {
    struct Caso {
        int nro, aquisicao, condicao;
        const char *marca, *modelo, *local, *novoUsado;
        bool esperado;
    };
    // The first number is a minimum of vehicles left after the filters, the second an age limit in
    // months, where 0 means no limit. With 24 months the limit is 15/03/2024, so CH2 of 2020 drops
    // out and two remain: asking for 2 passes, asking for 3 fails.
    const Caso casos[] = {
        {3, 0, 2, "", "", "", "", true},
        {4, 0, 2, "", "", "", "", false},
        {0, 0, 2, "'ZZ'", "", "", "", true},          // no vehicle needed
        {2, 0, 2, "'VW'", "", "", "", true},
        {3, 0, 2, "'VW'", "", "", "", false},
        {1, 0, 2, "'VW','FI", "'UNO10'", "", "", false},  // the cut list keeps VW only
        {1, 0, 2, "VW", "'UNO10'", "", "", true},       // no complete item: any brand
        {2, 0, 2, "", "", "", "N", true},
        {3, 0, 2, "", "", "", "N", false},
        {1, 0, 2, "", "", "", "U", true},
        {3, 0, 2, "", "", "", "X", true},               // neither new nor used filters
        {2, 24, 2, "", "", "", "", true},               // sold within two years: CH1, CH3
        {3, 24, 2, "", "", "", "", false},
        {3, 0, 2, "", "", "1.1,2.1", "", true},
        {1, 0, 2, "", "", "1.2", "", false},
        {3, 0, 3, "", "", "", "", false},               // unknown condition
        {1, 0, 2, "'x'' or ''1''=''1'", "", "", "", false},  // a quote in a code is a value
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(Testa(caso.nro, caso.aquisicao, caso.condicao, caso.marca, caso.modelo, caso.local,
                        caso.novoUsado),
                  caso.esperado)
            << caso.marca << " " << caso.modelo << " " << caso.local << " " << caso.novoUsado << " " << caso.nro;
    }
    // Branch lists are read as numbers, so text that is not a number raises an exception where a
    // brand text merely matches nothing.
    EXPECT_THROW(Testa(1, 0, 2, "", "", "1.1 or 1=1", ""), std::exception);
}

TEST_F(ClassificacaoTest, RevisionsDueAgainstDone) {
    Ciclo();
    // CH1 sold 10/01/2025: 14 months and 14,000 km by 15/03/2026, the 12-month revision is due.
    int devidas = -1;
    EXPECT_EQ(funcoes->BuscaNroRevisoes(dmConexao->SQLConnection, QStringLiteral("CH1"), 1,
                                        EncodeDate(2026, 3, 15), devidas),
              0);
    EXPECT_EQ(devidas, 1);
    // Condition 1 also demands the revisions, so one due and none done fails, while condition 2
    // passes on the vehicle count alone.
    EXPECT_FALSE(Testa(1, 0, 1, "'VW'", "", "", "N"));
    EXPECT_TRUE(Testa(1, 0, 2, "'VW'", "", "", "N"));

    Revisao(50, QStringLiteral("CH1"), 1, 10);
    EXPECT_EQ(funcoes->BuscaNroRevisoes(dmConexao->SQLConnection, QStringLiteral("CH1"), 1,
                                        EncodeDate(2026, 3, 15), devidas),
              1);
    EXPECT_TRUE(Testa(1, 0, 1, "'VW'", "", "", "N"));
    // CH2, older, has both due and none done.
    EXPECT_FALSE(Testa(1, 0, 1, "'VW'", "", "", ""));
    // A customer with no vehicle of the set passes the revision test.
    EXPECT_TRUE(Testa(0, 0, 1, "'ZZ'", "", "", ""));

    // Without a sale date nothing is due or done.
    Executa(QStringLiteral("update OFI_FICHA_SEGUIMENTO set DTA_VENDA = null where CHASSI = 'CH1'"));
    EXPECT_EQ(funcoes->BuscaNroRevisoes(dmConexao->SQLConnection, QStringLiteral("CH1"), 1,
                                        EncodeDate(2026, 3, 15), devidas),
              0);
    EXPECT_EQ(devidas, 0);
}

TEST(AjustaListaAspas, CutsBackToTheLastCompleteItem) {
    // An item is complete when both its quotes are present. A dangling comma goes with the cut,
    // and a list with no complete item becomes empty, which the callers treat as no filter.
    const std::pair<const char*, const char*> casos[] = {
        {"'A','B','C", "'A','B'"}, {"'A','B',", "'A','B'"}, {"'A','B'", "'A','B'"},
        {"", ""},                  {"A,B", ""},              {"'A", ""},
    };
    for (const auto& [lista, esperado] : casos) {
        EXPECT_EQ(TdmIntegracaoVornDMSFuncoesGerais::AjustaListaAspas(QString::fromUtf8(lista)),
                  QString::fromUtf8(esperado))
            << lista;
    }
    // Each item is company, dot, branch. The pairs are joined by or without parentheses around the
    // whole, so a statement that adds further conditions with and must supply them.
    EXPECT_EQ(TdmIntegracaoVornDMSFuncoesGerais::MontaCondicaoEmpresaRevenda(
                  QStringLiteral("1.1,1.3"), QStringLiteral("FS.EMPRESA"), QStringLiteral("FS.REVENDA"), 0,
                  QStringLiteral(",")),
              QStringLiteral("(FS.EMPRESA = 1 and FS.REVENDA = 1) or (FS.EMPRESA = 1 and FS.REVENDA = 3)"));
}

}  // namespace
