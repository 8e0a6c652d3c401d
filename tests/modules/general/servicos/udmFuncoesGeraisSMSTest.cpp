// The CRM's SMS on the embedded database: the event switches, the carrying contact composed from
// the branch's templates, its questions and warnings, the reminder, the follow-ups and the list of
// pending messages.
#include "../funcoes/FuncoesGeraisNoBanco.h"

namespace {

// Keeps every text and answers questions with the given answer.
class Respostas : public TJSONCallback {
public:
    // The argument must be a JSON string; any other kind makes get throw. The answer is the same
    // for warnings as for questions.
    nlohmann::json Execute(const nlohmann::json& Arg) override {
        Textos.append(QString::fromStdString(Arg.get<std::string>()));
        return Sim;
    }
    QStringList Textos;
    bool Sim = true;
};

// Sets up one branch with its SMS parameters and templates, and one customer who accepts SMS and
// owns a car. Gera asks for a message to that customer, Respostas answers the question, and
// Contatos shows what was stored. Tests that count contacts or texts rely on the rows and texts of
// earlier calls in the same test, and clear them where they need a fresh start.
class SMSTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaGeral();
        CriaFuncoes();
        servidor = funcoes->dmFuncoesGeraisServer;
        // External orders are switched off while internal and warranty ones are on, so the order
        // types can be told apart. Letters 1 to 4 serve opening, conclusion, appointment and
        // requested part; 24 is the reminder's lead time in hours. Nothing is set for a quotation,
        // which a later test needs.
        Executa(QStringLiteral(
            "insert into CAC_PARAMETRO (EMPRESA, REVENDA, ENVIAR_MENSAGEM_SMS, SMS_ABERTURA_OS, SMS_CONCLUSAO_OS, "
            "SMS_AGENDA, SMS_OS_INTERNA, SMS_OS_EXTERNA, SMS_OS_GARANTIA, SMS_ABERTURA_OS_CARTA, "
            "SMS_CONCLUSAO_OS_CARTA, SMS_AGENDA_CARTA, SMS_PECA_REQ_CARTA, TIPO_CONTATO_SMS, FORMA_CONTATO_SMS, "
            "PAIS_CELULAR_PADRAO, SMS_AGENDA_TEMPO) values (1, 1, 'S', 'S', 'S', 'S', 'S', 'N', 'S', 1, 2, 3, 4, 11, "
            "12, 55, 24)"));
        // Letter 4 exists but holds only blanks, which counts as having no template.
        Executa(QStringLiteral("insert into CAC_TEXTO_CARTA (EMPRESA, TEXTO_CARTA, TEXTO) values (1, 1, "
                               "'Ola <PRIMEIRO NOME CLIENTE>, a OS <NRO OS> do seu <MODELO> foi aberta.'), (1, 2, "
                               "'OS <NRO OS> pronta.'), (1, 3, 'Agendado para <DTA AGENDAMENTO> (<MODELO>).'), "
                               "(1, 4, '   ')"));
        // The blanks around the name are deliberate: the message must still come out with "Maria"
        // alone.
        Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, ACEITA_SMS, PAIS_CELULAR, DDD_CELULAR, "
                               "CELULAR) values (900, '  Maria Souza ', 'S', 55, 19, 991234567)"));
        // Only the first word of this description, "Gol", reaches the message.
        Executa(QStringLiteral("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO) values (1, 'GOL16', 'Gol "
                               "Trend 1.6')"));
        Executa(QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (CHASSI, EMPRESA, REVENDA, MODELO) values ('CH1', "
                               "1, 1, 'GOL16')"));
        Executa(QStringLiteral("insert into OFI_FICHA_PROPRIETARIO (CHASSI, CLIENTE, PROPRIETARIO_ATUAL) values "
                               "('CH1', 900, 'S')"));
    }
    // The meaning of tag depends on tipo: an order number, a part, an appointment's date or the
    // whole message. A codPais of 0 makes the branch's default country 55 apply.
    bool Gera(const QString& tipo, const QString& tag, const QString& tipoOS = QString(), int nroOS = 0,
              int codPais = 0) {
        return servidor->GeraContatoSMS(900, codPais, 19, 991234567, tipo, tag, true, &respostas, tipoOS, nroOS, 0,
                                        0, 0, 0, 0, QString(), QString());
    }
    // The expectations compare by position or by leading text, so the column order is part of
    // them; sorting by CONTATO puts the oldest contact first.
    QStringList Contatos() {
        return Linhas(QStringLiteral("select DES_CONTATO, TIPO_SMS, ORIGEM, SITUACAO, PAIS_CELULAR_SMS, "
                                     "CELULAR_SMS, NRO_OS, TIPO_CONTATO, FORMA_CONTATO, USUARIO_ABRIU from "
                                     "CAC_CONTATO order by CONTATO"));
    }
    TdmFuncoesGeraisServer* servidor = nullptr;
    Respostas respostas;
};

TEST_F(SMSTest, EventSwitchesFollowTheOrderType) {
    struct Caso {
        const char *tipo, *tipoOS, *marca;
        bool esperado;
    };
    // With mixed orders, "IE" fails because external is off, though internal is on, while "EG"
    // passes through the warranty switch although external is off. Type "C" passes for the brand
    // SCA only, and "G" needs no order type.
    const Caso casos[] = {
        {"A", "I", "", true},   {"A", "E", "", false},  {"A", "IE", "", false}, {"A", "EG", "", true},
        {"A", "C", "", false},  {"A", "C", "SCA", true}, {"I", "I", "", false}, {"G", "", "", true},
        {"P", "", "", false},   {"M", "", "", false},   {"X", "", "", false},
    };
    for (const Caso& caso : casos) {
        // The brand is set on every round, also to empty, or SCA would carry over into the cases
        // after it.
        Aplicacao->SetMarca(QString::fromUtf8(caso.marca));
        EXPECT_EQ(servidor->SMSConfigurado(1, 1, QString::fromUtf8(caso.tipo), QString::fromUtf8(caso.tipoOS)),
                  caso.esperado)
            << caso.tipo << " " << caso.tipoOS << " " << caso.marca;
    }
    // Branch 2 has no parameter row, which counts as switched off.
    EXPECT_FALSE(servidor->SMSConfigurado(1, 2, QStringLiteral("G"), QString()));
    EXPECT_TRUE(servidor->UsaSMS(1, 1));
    int pais = 0, ddd = 0;
    qint64 celular = 0;
    EXPECT_TRUE(servidor->SMSCliente(900, pais, ddd, celular));
    EXPECT_EQ(celular, 991234567);
    Executa(QStringLiteral("update FAT_CLIENTE set ACEITA_SMS = 'N'"));
    // The 1 is a marker: a customer who declines SMS leaves the output argument untouched.
    celular = 1;
    EXPECT_FALSE(servidor->SMSCliente(900, pais, ddd, celular));
    EXPECT_EQ(celular, 1);
}

TEST_F(SMSTest, OpeningContactFillsTheTagsAfterTheQuestion) {
    EXPECT_TRUE(Gera(QStringLiteral("A"), QStringLiteral("4711"), QStringLiteral("I"), 4711));
    ASSERT_EQ(respostas.Textos.size(), 1);
    EXPECT_EQ(respostas.Textos.at(0),
              QStringLiteral("mtConfirmation#$#Enviar mensagem SMS [Abertura de O.S. - Interna] ao cliente?"));
    // Country 55 was filled in for the 0 that Gera passed; 11 and 12 are the contact type and form
    // of the parameters, and 7 is the session's user.
    EXPECT_EQ(Contatos(), QStringList{QStringLiteral("Ola Maria, a OS 4711 do seu Gol foi aberta.|A|A|A|55|"
                                                     "991234567|4711|11|12|7")});

    // Refusing the question gives false and stores no contact.
    respostas.Sim = false;
    EXPECT_FALSE(Gera(QStringLiteral("A"), QStringLiteral("4712"), QStringLiteral("I"), 4712));
    EXPECT_EQ(Contatos().size(), 1);
}

TEST_F(SMSTest, OneConclusionPerOrderAndTheWarnings) {
    // The order type arrives in quotes here and is still recognised. The country given, 1, is kept
    // instead of the default 55.
    EXPECT_TRUE(Gera(QStringLiteral("C"), QStringLiteral("88"), QStringLiteral("'I'"), 88, 1));
    EXPECT_TRUE(Contatos().value(0).startsWith(QStringLiteral("OS 88 pronta.|C|A|A|1|")));
    respostas.Textos.clear();
    // The repeat for order 88 ends before the question is asked, hence no text at all.
    EXPECT_FALSE(Gera(QStringLiteral("C"), QStringLiteral("88"), QStringLiteral("'I'"), 88));
    EXPECT_TRUE(respostas.Textos.isEmpty());

    // Three different reasons to stop: P has a blank letter, O has no parameters, and X is an
    // unknown type, so its label in the warning is empty.
    EXPECT_FALSE(Gera(QStringLiteral("P"), QStringLiteral("Filtro")));
    EXPECT_FALSE(Gera(QStringLiteral("O"), QStringLiteral("9")));
    EXPECT_FALSE(Gera(QStringLiteral("X"), QStringLiteral("9")));
    EXPECT_EQ(respostas.Textos,
              QStringList({QStringLiteral("mtWarning#$#Carta não cadastrada para o tipo de mensagem SMS selecionado "
                                          "[Recebimento de Peça Requisitada]."),
                           QStringLiteral("mtWarning#$#Parâmetros não informados para o tipo de mensagem SMS "
                                          "selecionado [Orçamento] (Parâmetros Brolle)."),
                           QStringLiteral("mtWarning#$#Carta não cadastrada para o tipo de mensagem SMS selecionado "
                                          "[].")}));
    EXPECT_EQ(Contatos().size(), 1);

    // Direct mail needs no template: the tag is the message.
    EXPECT_TRUE(Gera(QStringLiteral("M"), QStringLiteral("Promoção de revisão <MODELO>")));
    // The tag is stored as it came, with <MODELO> unfilled, although the customer has a car.
    EXPECT_TRUE(Contatos().value(1).startsWith(QStringLiteral("Promoção de revisão <MODELO>|M|")));
    EXPECT_EQ(respostas.Textos.last(), QStringLiteral("mtConfirmation#$#Confirma geração da mensagem SMS?"));
}

TEST_F(SMSTest, AppointmentReminderOnlyWhenDueAfterNow) {
    const TDateTime agora = Aplicacao->DataHora(false, true);
    // The numbers added are days. Three days ahead, the reminder falls 24 hours before the
    // appointment and still lies in the future, so a second contact is written.
    EXPECT_TRUE(Gera(QStringLiteral("G"), DateTimeToStr(agora + 3)));
    const QStringList dois = Contatos();
    ASSERT_EQ(dois.size(), 2);
    EXPECT_TRUE(dois.at(1).startsWith(QStringLiteral("Lembrete: Agendado para "))) << dois.at(1).toStdString();
    EXPECT_TRUE(dois.at(1).contains(QStringLiteral("(<MODELO>)")));  // no customer tag: kept

    Executa(QStringLiteral("delete from CAC_CONTATO"));
    // Half a day ahead, the reminder would have been due 12 hours ago, so only the appointment's
    // own message is stored.
    EXPECT_TRUE(Gera(QStringLiteral("G"), DateTimeToStr(agora + 0.5)));
    EXPECT_EQ(Contatos().size(), 1);

    // An appointment that is no date writes nothing.
    Executa(QStringLiteral("delete from CAC_CONTATO"));
    respostas.Textos.clear();
    EXPECT_FALSE(Gera(QStringLiteral("G"), QStringLiteral("amanhã")));
    EXPECT_TRUE(Contatos().isEmpty());
    ASSERT_EQ(respostas.Textos.size(), 1);
    EXPECT_TRUE(respostas.Textos.at(0).startsWith(QStringLiteral("mtWarning#$#")));
}

TEST_F(SMSTest, FollowUpsAndThePendingList) {
    // Contact 31 has phone number 0 and must stay out of the pending list.
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, ORIGEM, DES_CONTATO, "
                           "PAIS_CELULAR_SMS, DDD_CELULAR_SMS, CELULAR_SMS, TIPO_SMS) values (1, 1, 30, 900, 'A', "
                           "'Oi', 55, 19, 991234567, 'M'), (1, 1, 31, 900, 'A', 'Sem numero', 55, 19, 0, 'M')"));
    const TDateTime data = EncodeDateTime(2026, 3, 15, 10, 30, 0, 0);
    EXPECT_TRUE(servidor->GravaProvidenciaSMS(1, 1, 30, 900, 55, 19, 998887777, 4, DateTimeToStr(data),
                                              QStringLiteral("Seguimento"), QStringLiteral("R"), &respostas));
    EXPECT_TRUE(servidor->GravaProvidenciaEmail(1, 1, 30, 900, 0, 4, DateTimeToStr(data), QStringLiteral("Mail"),
                                                &respostas));
    // The two follow-ups are numbered in turn and differ in three columns: the SMS one is P with
    // its type R, the e-mail one is A with no SMS type but an M in AGENDA_TIPO_PROV.
    EXPECT_EQ(Linhas(QStringLiteral("select PROVIDENCIA, USUARIO, TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, "
                                    "ATIVO_PASSIVO, TIPO_SMS, AGENDA_TIPO_PROV from CAC_PROVIDENCIA order by 1")),
              QStringList({QStringLiteral("1|7|C|N|P|R|<null>"), QStringLiteral("2|7|C|N|A|<null>|M")}));

    // A date that cannot be read is reported through the callback with a false result, not as an
    // exception reaching the caller.
    EXPECT_FALSE(servidor->GravaProvidenciaSMS(1, 1, 30, 900, 55, 19, 998887777, 4, QStringLiteral("x"),
                                               QStringLiteral("Seguimento"), QStringLiteral("R"), &respostas));
    EXPECT_TRUE(respostas.Textos.last().startsWith(
        QStringLiteral("mtError#$#Erro ao gravar o providência de SMS\r\nErro ocorrido: \r\n")));

    // This call must come before the data set is used, as it provides the statement and the four
    // parameters filled below.
    funcoes->SetSQLsdsEnviaSMS();
    EXPECT_EQ(funcoes->cdsEnviaSMS->Params.Count(), 4);
    TSQLDataSet& pendentes = *servidor->sdsEnviaSMS;
    // All parameters take 1, so the loop needs neither their names nor their order.
    for (int i = 0; i < pendentes.Params.Count(); ++i) {
        pendentes.Params[i].SetAsInteger(1);
    }
    pendentes.Open();
    QStringList linhas;
    for (pendentes.First(); !pendentes.Eof(); pendentes.Next()) {
        linhas.append(pendentes.FieldByName(QStringLiteral("SMS")).AsString() + QLatin1Char('|') +
                      pendentes.FieldByName(QStringLiteral("DESTINO_SMS")).AsString() + QLatin1Char('|') +
                      pendentes.FieldByName(QStringLiteral("DES_ORIGEM")).AsString());
    }
    pendentes.Close();
    // Sorting makes the comparison independent of the order in which the query returns its rows.
    linhas.sort();
    // The destination joins country, area code and number: 55, 19 and 991234567. The contact
    // without a number, the e-mail follow-up and the failed SMS follow-up are absent.
    EXPECT_EQ(linhas, QStringList({QStringLiteral("Oi|5519991234567|Contato"),
                                   QStringLiteral("Seguimento|5519998887777|Providência")}));
}

}  // namespace
