// Sales visit planning on the embedded database: the working-day calendar in both modes, the
// spreading of visits by the daily quota, the end of the calendar and the visit frequency.
#include "../funcoes/FuncoesGeraisNoBanco.h"

namespace {

// Plans visits on an eight-day calendar, 12 to 19 March 2026, for one user with a quota of 3 a
// day. SetUp fills the calendar and the user, Visita adds a contact with its interest, Ajusta
// spreads the visits of one day, and Agenda reads every contact back to be compared with the texts
// Em builds. The calendar is short on purpose of the tests: dates, quota and expected results hang
// together, so changing a day type or adding a day shifts the answers.
class VisitasTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaFuncoes();
        servidor = funcoes->dmFuncoesGeraisServer;
        // From Thursday 12/03/2026: Fri N, Sat and Sun off, Mon N, Tue half, Wed N, Thu N.
        const std::pair<int, const char*> dias[] = {{12, "N"}, {13, "N"}, {14, "F"}, {15, "F"},
                                                     {16, "N"}, {17, "1"}, {18, "N"}, {19, "N"}};
        for (const auto& [dia, tipo] : dias) {
            Dia(dia, tipo);
        }
        Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, NOME, QTD_VISITAS_DIA) values (30, 'Ana', 3)"));
    }
    void Dia(int dia, const char* tipo) {
        Executa(QStringLiteral("insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) values "
                               "(1, 1, TO_DATE('%1/03/2026', 'DD/MM/YYYY'), '%2')")
                    .arg(dia)
                    .arg(QString::fromLatin1(tipo)));
    }
    QString Proximo(int dia, int qtd, bool sabado, bool meio, bool corridos) {
        return servidor->ProximoDiaUtil(1, 1, qtd, DateTimeToStr(EncodeDate(2026, 3, dia)), sabado, meio, corridos);
    }
    // A planned visit of Ana on the day, with the purchase propensity of its interest.
    void Visita(int contato, int dia, int propensao) {
        // Contact and interest share the contact number, which ties the propensity to the visit.
        // The time of 09:30 later tells a visit left in place from one that was moved.
        Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM, SITUACAO, TIPO_FROTA, "
                               "USUARIO_ENCAMINHADO_ORIGINAL, DTA_CONTATO) values (1, 1, %1, 'V', 'A', 1, 30, "
                               "TO_DATE('%2/03/2026 09:30', 'DD/MM/YYYY HH24:MI'))")
                    .arg(contato)
                    .arg(dia));
        Executa(QStringLiteral("insert into CAC_INTERESSE (EMPRESA, REVENDA, CONTATO, INTERESSE, "
                               "POSSIBILIDADE_FECHAR) values (1, 1, %1, 1, %2)")
                    .arg(contato)
                    .arg(propensao));
    }
    // The date goes in as text and 30 is the user created in SetUp, so a test varies nothing but
    // the day being spread.
    bool Ajusta(int dia) {
        return servidor->AjustaVisitas(DateTimeToStr(EncodeDate(2026, 3, dia)), 30, &callback, false, true, false, 0,
                                       0);
    }
    // Each visit as contact@date.
    QStringList Agenda() {
        QStringList agenda;
        // A row comes back as fields joined by "|", with the date as a number that has to be
        // turned into text before comparing.
        for (const QString& linha : Linhas(QStringLiteral("select CONTATO, DTA_CONTATO from CAC_CONTATO order by "
                                                          "CONTATO"))) {
            agenda.append(linha.section(QLatin1Char('|'), 0, 0) + QLatin1Char('@') +
                          DateTimeToStr(linha.section(QLatin1Char('|'), 1).toDouble()));
        }
        return agenda;
    }
    // The default time is midnight because a moved visit loses its 09:30; a visit that stayed must
    // be given as 9, 30.
    static QString Em(int contato, int dia, int hora = 0, int minuto = 0) {
        return QString::number(contato) + QLatin1Char('@') +
               DateTimeToStr(EncodeDateTime(2026, 3, dia, hora, minuto, 0, 0));
    }
    TdmFuncoesGeraisServer* servidor = nullptr;
    CallbackGravado callback;
};

TEST_F(VisitasTest, NextWorkingDayInBothModes) {
    const QString segunda = DateTimeToStr(EncodeDate(2026, 3, 16));
    const QString terca = DateTimeToStr(EncodeDate(2026, 3, 17));
    // From Friday 13 the weekend is skipped: Monday 16 is day one and Tuesday 17 day two. Without
    // half days Tuesday does not count, and day two becomes Wednesday 18.
    EXPECT_EQ(Proximo(13, 2, false, true, false), terca);
    EXPECT_EQ(Proximo(13, 2, false, false, false), DateTimeToStr(EncodeDate(2026, 3, 18)));
    // A quantity of 0 gives the next date without looking at its type: the 14th is an F day.
    EXPECT_EQ(Proximo(13, 0, false, true, false), DateTimeToStr(EncodeDate(2026, 3, 14)));
    // In calendar-day mode one day after the 13th is the 14th, which is off, so the result slides
    // to Monday 16. From the 16th it lands on the half day 17 and, with half days refused, slides
    // to the 18th.
    EXPECT_EQ(Proximo(13, 1, false, true, true), segunda);
    EXPECT_EQ(Proximo(16, 1, false, false, true), DateTimeToStr(EncodeDate(2026, 3, 18)));
    // A Saturday of type N counts only in calendar-day mode when Saturdays are considered.
    Executa(QStringLiteral("update GER_CALENDARIO set TIPO_DA_DATA = 'N' where DTA_CALENDARIO = TO_DATE('14/03/2026', "
                           "'DD/MM/YYYY')"));
    EXPECT_EQ(Proximo(13, 1, false, true, true), segunda);
    EXPECT_EQ(Proximo(13, 1, true, true, true), DateTimeToStr(EncodeDate(2026, 3, 14)));
    EXPECT_TRUE(servidor->DiaMeioExpediente(terca));
    EXPECT_FALSE(servidor->DiaMeioExpediente(segunda));

    // Past the calendar's end the search stops and names its last day.
    for (const bool corridos : {false, true}) {
        try {
            // Three days after the 18th cannot be reached, as the calendar holds just the 19th
            // beyond it. Both modes must throw and name that last day.
            Proximo(18, 3, false, true, corridos);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            const QString texto = QString::fromUtf8(e.what());
            EXPECT_TRUE(texto.contains(QStringLiteral("[Erro 2442]")) &&
                        texto.contains(DateTimeToStr(EncodeDate(2026, 3, 19))))
                << texto.toStdString();
        }
    }
}

TEST_F(VisitasTest, OverflowMovesTheLowestPropensityOnward) {
    // Five on Friday with quota 3: the two least likely go to Monday.
    for (int contato = 1; contato <= 5; ++contato) {
        // Propensity is ten times the contact number, so contacts 1 and 2, with 10 and 20, are the
        // ones to give way.
        Visita(contato, 13, contato * 10);
    }
    EXPECT_TRUE(Ajusta(13));
    // Monday receives two visits, within its quota of 3, so nothing has to move further.
    EXPECT_EQ(Agenda(), QStringList({Em(1, 16), Em(2, 16), Em(3, 13, 9, 30), Em(4, 13, 9, 30), Em(5, 13, 9, 30)}));
    EXPECT_TRUE(callback.Textos.isEmpty());
}

TEST_F(VisitasTest, HalfDayQuotaCascadesAndEndsAtTheCalendar) {
    // Tuesday is a half day: quota 1 of 3.
    Visita(1, 17, 10);
    Visita(2, 17, 20);
    Visita(3, 17, 30);
    EXPECT_TRUE(Ajusta(17));
    // Half of 3 is rounded down to 1, so contact 3, with propensity 30, keeps Tuesday and the
    // other two fit into Wednesday's full quota.
    EXPECT_EQ(Agenda(), QStringList({Em(1, 18), Em(2, 18), Em(3, 17, 9, 30)}));

    // Quota 0 empties every day until the calendar ends: an error, not a search without end.
    Executa(QStringLiteral("update GER_USUARIO set QTD_VISITAS_DIA = 0"));
    // One call moves the visits one day on, from the 18th to the 19th, and still succeeds. The
    // failure comes with the call for the 19th, which has no day after it.
    EXPECT_TRUE(Ajusta(18));
    // Contact 3 is left out of the comparison because it stays on the 17th, a day not being spread
    // here.
    EXPECT_EQ(Agenda().mid(0, 2), QStringList({Em(1, 19), Em(2, 19)}));
    EXPECT_TRUE(callback.Textos.isEmpty());
    EXPECT_FALSE(Ajusta(19));
    ASSERT_EQ(callback.Textos.size(), 1);
    EXPECT_TRUE(callback.Textos.at(0).startsWith(
        QStringLiteral("mtError#$#[Erro 2442] Erro ao agendar as visitas da sistemática!\n")));

    // A null quota is not taken as 0: the call is refused with its own message. The earlier error
    // is still in the list, hence the check on the last text.
    Executa(QStringLiteral("update GER_USUARIO set QTD_VISITAS_DIA = null"));
    EXPECT_FALSE(Ajusta(17));
    EXPECT_EQ(callback.Textos.last(),
              QStringLiteral("mtError#$#[Erro 2441] Não foi possível obter a quantidade de visitas diárias do usuário "
                             "[30]!"));
}

TEST_F(VisitasTest, VisitFrequencyTakesOnlyAQuotedRegionComparison) {
    Executa(QStringLiteral("insert into OFI_TAMANHO_FROTA (TAMANHO_FROTA, MINIMO, MAXIMO) values (1, 1, 5), (2, 6, "
                           "50)"));
    Executa(QStringLiteral("insert into CAC_FREQUENCIA_VISITA (TAMANHO_FROTA, PROPENSAO_COMPRA, FREQUENCIA) values "
                           "(2, 80, 15)"));
    Executa(QStringLiteral("insert into CAC_FREQUENCIA_VISITA_REGIAO (REGIAO, TAMANHO_FROTA, PROPENSAO_COMPRA, "
                           "FREQUENCIA) values (3, 2, 80, 7), (4, 2, 80, 9)"));
    // A fleet of 10 falls in band 2 (6 to 50). The plain frequency is 15, region 3 gives 7 and
    // region 4 gives 9, so "<> '3'" leaves 9. An unquoted number, an added condition or a
    // subselect gives 0.
    const std::pair<const char*, int> casos[] = {
        {"", 15},          {"= '3'", 7},        {" IN ('4', '5')", 9}, {"<> '3'", 9},
        {"= 3", 0},        {"= '3' or 1 = 1", 0}, {"in (select 4)", 0},
    };
    for (const auto& [regiao, esperado] : casos) {
        EXPECT_EQ(servidor->ObtemQtdDiasProximaVisita(1, 1, 10, 80, QString::fromLatin1(regiao)), esperado) << regiao;
    }
    EXPECT_EQ(servidor->ObtemQtdDiasProximaVisita(1, 1, 99, 80, QString()), 0);  // no band
    // A fleet size of -1 still yields 15, whereas 99, above both bands, yields 0.
    EXPECT_EQ(servidor->ObtemQtdDiasProximaVisita(1, 1, -1, 80, QString()), 15);
    // This test plans no visit, so contact 1 has no interest to read: the propensity is 0 and the
    // existence check is false.
    EXPECT_EQ(servidor->ObtemPropensaoCompra(1, 1, 1), 0);
    EXPECT_FALSE(servidor->ExisteInteresse(1, 1, 1));
}

}  // namespace
