// The periodic-maintenance plan on the embedded database: the plan from the model cycle, the km
// and time dates, a done revision that resets the count, the run as one unit of work, the km
// reading check and the family type.
#include "../funcoes/FuncoesGeraisNoBanco.h"

namespace {

// Builds one sold vehicle with a two-step maintenance cycle, runs CalculaPeriodicos on it and
// compares the plan rows it leaves in OFI_FICHA_PERIODICOS. Each test changes the cycle, the
// vehicle or the order history by SQL and runs the calculation again, so it also shows how a
// second run treats rows of the first. Plano reads the stored plan as text and Linha builds the
// expected text the same way. The last test leaves the plan aside and checks the family look-up
// and KmValida, whose refusals arrive as texts in the callback.
class PeriodicosTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaFuncoes();
        // This pointer is borrowed from funcoes, so it can only be taken after CriaFuncoes and
        // must not be deleted here.
        servidor = funcoes->dmFuncoesGeraisServer;
        Executa(QStringLiteral("insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA, TIPO_FAMILIA) values (1, 'GOL', "
                               "'VW', 'P')"));
        Executa(QStringLiteral("insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA) values (1, 'GOL16', 'GOL')"));
        // Sold 10/01/2025, 1000 km a month.
        Executa(QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (CHASSI, EMPRESA, REVENDA, MODELO, ANO_MODELO, "
                               "DTA_VENDA, KM_MEDIA) values ('CH1', 1, 1, 'GOL16', 2024, TO_DATE('10/01/2025', "
                               "'DD/MM/YYYY'), 1000)"));
        // The plan is found through a chain that must stay consistent: chassis CH1 has model
        // GOL16, the model belongs to family GOL of brand VW, cycle 1 names the same three values,
        // and its year row 2020 to 2030 covers model year 2024 and leads to table 5.
        Executa(QStringLiteral("insert into OFI_CICLO_MODELO (ID, MARCA, MODELO, DES_FAMILIA) values (1, 'VW', "
                               "'GOL16', 'GOL')"));
        Executa(QStringLiteral("insert into OFI_CICLO_MODELO_ANO (ID_CICLO_MODELO, ID_PERIODICO, ANO_INI, ANO_FIM) "
                               "values (1, 5, 2020, 2030)"));
        Executa(QStringLiteral("insert into OFI_CICLO_TAB_PERIODICOS (ID, REVISAO_RESETA_DATA) values (5, 'N')"));
        // 10,000 km / 12 months and 20,000 km / 24 months, both dated by km too.
        Executa(QStringLiteral("insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID_CICLO_TAB_PERIODICO, "
                               "TIPO_REVISAO_SERVICO, GRUPO_MANUTENCAO, KM, QTD_MESES, MAODEOBRA) values "
                               "(5, 1, 2, 10000, 12, 'MO10'), (5, 2, 2, 20000, 24, 'MO20')"));
        Executa(QStringLiteral("insert into OFI_REVISAO_SERVICO (TIPO_REVISAO_SERVICO, CONSIDERA_CLASSIFICAO_VEICULO) "
                               "values (1, 'S'), (2, 'S')"));
        // Only labour code MO10 gets a service, which the order of the done-revision test uses;
        // MO20 has none.
        Executa(QStringLiteral("insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 10, 'MO10')"));
    }
    void Calcula(bool recalcular = false) {
        servidor->CalculaPeriodicos(dmConexao->SQLConnection, QStringLiteral("CH1"), 0, &callback, false, QString(),
                                    QString(), QString(), QString(), recalcular, false);
    }
    // Type, status, km and due date of each row.
    QStringList Plano() {
        // The query returns the due date as a day number. The first three fields are kept as they
        // are and the fourth goes through DateToStr, so rows can be compared with those of Linha.
        QStringList plano;
        for (const QString& linha : Linhas(QStringLiteral("select TIPO_REVISAO, STATUS, KILOMETRAGEM, DTA_PREVISTA "
                                                          "from OFI_FICHA_PERIODICOS order by TIPO_REVISAO"))) {
            plano.append(linha.section(QLatin1Char('|'), 0, 2) + QLatin1Char('|') +
                         DateToStr(linha.section(QLatin1Char('|'), 3).toDouble()));
        }
        return plano;
    }
    // Formatting the expected date with the same DateToStr keeps the comparison independent of the
    // date format in use.
    static QString Linha(const char* inicio, int ano, int mes, int dia) {
        return QString::fromLatin1(inicio) + DateToStr(EncodeDate(ano, mes, dia));
    }
    QString Tipo() {
        return Linhas(QStringLiteral("select TIPO_PERIODICO from OFI_FICHA_SEGUIMENTO where CHASSI = 'CH1'")).value(0);
    }
    TdmFuncoesGeraisServer* servidor = nullptr;
    CallbackGravado callback;
};

TEST_F(PeriodicosTest, KmDrivenVehicleIsDueByKm) {
    Calcula();
    // 10,000 km at 1000 a month: 300 days after the sale, before the 12 months.
    EXPECT_EQ(Plano(), QStringList({Linha("1|P|10000|", 2025, 11, 6), Linha("2|P|20000|", 2026, 9, 2)}));
    EXPECT_EQ(Tipo(), QStringLiteral("K"));

    // No average: only time dates.
    Executa(QStringLiteral("update OFI_FICHA_SEGUIMENTO set KM_MEDIA = 0"));
    // The second run redates the two pending rows instead of adding more: 12 and 24 months after
    // the sale, with the type going from K to T.
    Calcula();
    EXPECT_EQ(Plano(), QStringList({Linha("1|P|10000|", 2026, 1, 10), Linha("2|P|20000|", 2027, 1, 10)}));
    EXPECT_EQ(Tipo(), QStringLiteral("T"));
    EXPECT_TRUE(callback.Textos.isEmpty());
}

TEST_F(PeriodicosTest, DoneRevisionResetsTheCountAndRemovedTypesGo) {
    Executa(QStringLiteral("update OFI_CICLO_TAB_PERIODICOS set REVISAO_RESETA_DATA = 'S'"));
    Executa(QStringLiteral("update OFI_FICHA_SEGUIMENTO set KM_MEDIA = 0"));
    // The 10,000 km revision done at 12,500 km on 20/01/2026.
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI, TIPO_REVISAO_SERVICO) values "
                           "(1, 1, 50, 'CH1', 1)"));
    Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, DTA_EMISSAO, "
                           "KILOMETRAGEM) values (1, 1, 50, 50, TO_DATE('20/01/2026', 'DD/MM/YYYY'), 12500)"));
    // Service 10 carries MO10, the labour code of the 10,000 km item, and the order shares contact
    // 50 with the row that names CH1 and revision type 1.
    Executa(QStringLiteral("insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ITEM, CONTATO, SERVICO, SITUACAO) "
                           "values (1, 1, 50, 1, 50, 10, 'N')"));
    Calcula();
    // The done row takes the order's km and date. The next one counts from there by the distance
    // between the two items, 10,000 km and 12 months: 12,500 + 10,000 = 22,500 km, and 20/01/2026
    // becomes 20/01/2027.
    EXPECT_EQ(Plano(), QStringList({Linha("1|R|12500|", 2026, 1, 20), Linha("2|P|22500|", 2027, 1, 20)}));
    // The vehicle keeps how far the revision was off its plan, 12,500 - 10,000 = 2500 km, and the
    // 12 months of the done item.
    EXPECT_EQ(Linhas(QStringLiteral("select DIF_KM_REVISAO || '|' || QTD_MESES_ULTIMA_REVISAO from "
                                    "OFI_FICHA_SEGUIMENTO")),
              QStringList{QStringLiteral("2500|12")});

    Executa(QStringLiteral("delete from OFI_CICLO_TAB_PERIODICOS_ITENS where TIPO_REVISAO_SERVICO = 1"));
    // The row of type 1 goes although it was already done, because its item has left the cycle
    // table.
    Calcula();
    EXPECT_EQ(Plano().size(), 1);
    EXPECT_TRUE(Plano().at(0).startsWith(QStringLiteral("2|P|")));
}

TEST_F(PeriodicosTest, FailingRunLeavesThePlanAsItWas) {
    Calcula();
    const QStringList antes = Plano();
    // The changed km makes a half-saved run visible: if the plan were written and kept, the first
    // row would no longer read 10000.
    Executa(QStringLiteral("update OFI_CICLO_TAB_PERIODICOS_ITENS set KM = 15000 where TIPO_REVISAO_SERVICO = 1"));
    // In SQLite, raise(abort) undoes only the failing statement and keeps earlier changes of the
    // transaction. The unchanged plan therefore shows that the run itself rolls back.
    Executa(QStringLiteral("create trigger FALHA before update of TIPO_PERIODICO on OFI_FICHA_SEGUIMENTO begin select "
                           "raise(abort, 'falha'); end"));
    EXPECT_THROW(Calcula(), std::exception);
    EXPECT_EQ(Plano(), antes);
}

TEST_F(PeriodicosTest, KmReadingAgainstTheLastOrder) {
    EXPECT_EQ(servidor->BuscaTipoFamilia(QStringLiteral("CH1")), QStringLiteral("P"));
    EXPECT_TRUE(servidor->BuscaTipoFamilia(QStringLiteral("XX")).isEmpty());
    EXPECT_FALSE(servidor->KmValida(dmConexao->SQLConnection, QString(), 10, &callback, -1, QString()));
    // Here the order reaches the chassis through OFI_ATENDIMENTO by contact 60, with no
    // CAC_CONTATO row.
    Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, ATENDIMENTO, CONTATO, CHASSI) values (1, 2, "
                           "1, 60, 'CH1')"));
    Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, DTA_EMISSAO, "
                           "KILOMETRAGEM, NRO_VIRADA, SITUACAO_OS) values (1, 2, 61, 60, TO_DATE('20/01/2026', "
                           "'DD/MM/YYYY'), 30000, 0, 1)"));
    const QString dia = DateTimeToStr(EncodeDate(2026, 1, 20));
    // A reading equal to the last order's 30,000 is accepted; one km less is refused below.
    EXPECT_TRUE(servidor->KmValida(dmConexao->SQLConnection, QStringLiteral("CH1"), 30000, &callback, -1, dia));
    EXPECT_TRUE(callback.Textos.isEmpty());
    EXPECT_FALSE(servidor->KmValida(dmConexao->SQLConnection, QStringLiteral("CH1"), 29999, &callback, 0, dia));
    // Reading 10 passes because rollover 1 is above the order's rollover 0, so the km figures are
    // not comparable.
    EXPECT_TRUE(servidor->KmValida(dmConexao->SQLConnection, QStringLiteral("CH1"), 10, &callback, 1, dia));
    // With this brand an equal reading passes only with the order's own date; without a date it is
    // refused, and the warning says "inferior/igual".
    Aplicacao->SetMarca(QStringLiteral("MBB"));
    EXPECT_TRUE(servidor->KmValida(dmConexao->SQLConnection, QStringLiteral("CH1"), 30000, &callback, -1, dia));
    EXPECT_FALSE(servidor->KmValida(dmConexao->SQLConnection, QStringLiteral("CH1"), 30000, &callback, -1,
                                    QString()));
    // Exactly two texts: the accepted readings and the empty chassis leave none.
    EXPECT_EQ(callback.Textos,
              QStringList({QStringLiteral("mtWarning#$#Quilometragem do veículo inferior a quilometragem da O.S. "
                                          "anterior. Revenda [2] O.S. [61] KM [0][30000]"),
                           QStringLiteral("mtWarning#$#Quilometragem do veículo inferior/igual a quilometragem "
                                          "anterior. Revenda [2] O.S. [61] KM [0][30000]")}));
}

}  // namespace
