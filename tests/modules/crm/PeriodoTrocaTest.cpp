// Replacement-period scheduling and the customer ownership check on the customer-service server.
#include <nlohmann/json.hpp>

#include "core/messages/QORUtilsMensagens.h"
#include "modules/crm/udmCACServer.h"
#include "platform/datetime/DateTime.h"
#include "tests/modules/crm/ParCACNoBanco.h"

namespace {

// Fixture in which seller 5 is user 7 of department 10. The tests add parameters, regions and
// vehicles after the server has been created, so they rely on the server reading those tables on
// each call rather than at creation.
class PeriodoTroca : public ParCACNoBanco {
protected:
    void SetUp() override {
        ParCACNoBanco::SetUp();
        servidor = CriaCAC().Servidor();
        Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) values "
                               "(1, 1, 5, 7, 10)"));
    }
    // The values come back in the results: type 4, subtype 2, form 3 and origin 6 land in the
    // contact row, and 2000 + 1000 km give the 3000 km window. USU_AVISO_ERROAGENDAMENTO stays
    // null here; the test that needs it sets it.
    void Parametros() {
        Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, TIPO_CONTATO_PER_TROCA, "
                               "SUB_TIPO_CONTATO_PER_TROCA, FORMA_CONTATO_PER_TROCA, ORIGEM_TRAFEGO_PER_TROCA, "
                               "PER_MIN_AGENDA_TROCA, KM_AGENDA_CLIENTE, KM_ANT_TROCA) values (1, 1, 4, 2, 3, 6, 30, "
                               "2000, 1000)"));
    }
    // A vehicle of a customer: chassis, model, kilometres, days since its last scheduling (-1: never).
    void Veiculo(int cliente, const char* chassi, const char* modelo, int km, int diasAgenda = -1) {
        // The value goes into the statement unquoted, as null or as an expression the database
        // evaluates: 5 gives SYSDATE - 5.
        const QString agenda = diasAgenda < 0 ? QStringLiteral("null")
                                              : QStringLiteral("SYSDATE - %1").arg(diasAgenda);
        // The first arg call fills %1 and %2 together and each later call fills the lowest marker
        // left, so the calls must keep the order kilometres, then scheduling date.
        Executa(QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (CHASSI, MODELO, KM_ATUAL, ANO_FABRICACAO, "
                               "DTA_ULT_AGENDA_PERIODO_TROCA) values ('%1', '%2', %3, 2020, %4)")
                    .arg(Literal(chassi), QLatin1String(modelo))
                    .arg(km)
                    .arg(agenda));
        // The vehicle record holds no customer, so this second row is what ties the chassis to its
        // current owner.
        Executa(QStringLiteral("insert into OFI_FICHA_PROPRIETARIO (CHASSI, CLIENTE, PROPRIETARIO_ATUAL) values "
                               "('%1', %2, 'S')")
                    .arg(Literal(chassi))
                    .arg(cliente));
    }
    // Doubles single quotes because the statements are built as text: CH-O'BRIEN becomes
    // CH-O''BRIEN and is stored with one quote.
    static QString Literal(const char* texto) {
        return QString::fromLatin1(texto).replace(QLatin1String("'"), QLatin1String("''"));
    }
    // An empty vehicle runs the automatic scheduling for the seller; otherwise the text is
    // "customer;chassis;period" for one manual contact. A result of -1 means the set-up was
    // incomplete. No callback is passed, so nothing can be asked on these paths.
    int Agenda(const QString& veiculo = QString()) {
        return servidor->AgendamentoPeriodoTroca(1, 1, 5, 7, veiculo, nullptr);
    }

    TdmCACServer* servidor = nullptr;
};

TEST_F(PeriodoTroca, MissingParametersOrRegionsWarnTheConfiguredUsers) {
    EXPECT_EQ(Agenda(), -1);
    // Without a parameter row no user is configured for warnings, and the message goes to user 0.
    EXPECT_EQ(Linhas("select USUARIO_DESTINO, ASSUNTO, MENSAGEM from GER_MENSAGEM"),
              QStringList{"0|PROBLEMA NA GERAÇÃO DE CONTATOS - PERIODO DE TROCA|Falta preencher um ou mais "
                          "parâmetos para  a geração do contatos. Verifique os parâmetros no CRM."});

    Parametros();
    // A comma-separated list of users: 8 and 9 each get a message of their own.
    Executa(QStringLiteral("update CAC_PARAMETRO set USU_AVISO_ERROAGENDAMENTO = '8,9'"));
    EXPECT_EQ(Agenda(), -1);
    // The first call's message to user 0 is still in the table, so the filter keeps only those of
    // the second call.
    EXPECT_EQ(Linhas("select USUARIO_DESTINO, MENSAGEM from GER_MENSAGEM where USUARIO_DESTINO <> 0 order by 1"),
              (QStringList{"8|O vendedor [5] não possui nenhuma região de atuação definida no cadastro de vendedor",
                           "9|O vendedor [5] não possui nenhuma região de atuação definida no cadastro de vendedor"}));
    EXPECT_EQ(Conta("CAC_CONTATO"), 0);
}

TEST_F(PeriodoTroca, ACustomerGetsOneContactForItsDueAndNearlyDueVehicles) {
    Parametros();
    Executa(QStringLiteral("insert into FAT_REGIAO_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, REGIAO) values (1, 1, 5, 3)"));
    // Links the vehicles to the brand, ONIX to family 40 to GM, so that the brand rule below
    // really competes with the model rule.
    Executa(QStringLiteral("insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA) values (1, 'ONIX', '40')"));
    Executa(QStringLiteral("insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, '40', 'GM')"));
    // The model's rule is the one that counts, not the looser one of the brand.
    Executa(QStringLiteral("insert into CAC_PERIODO_TROCA (EMPRESA, REVENDA, PERIODO_TROCA, MARCA, DES_PERIODO, "
                           "TIPO_PERIODO, PERIODO) values (1, 1, 1, 'GM', 'MARCA', 'K', 100000)"));
    Executa(QStringLiteral("insert into CAC_PERIODO_TROCA (EMPRESA, REVENDA, PERIODO_TROCA, MODELO, DES_PERIODO, "
                           "TIPO_PERIODO, PERIODO) values (1, 1, 7, 'ONIX', 'ONIX 40 MIL', 'K', 40000)"));
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, REGIAO) values (901, 'Dois Carros', 3)"));
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, REGIAO) values (902, 'Um Carro', 9)"));
    // Customer 902 has region 9 in its own record and belongs to the seller's region 3 only
    // through this row, so its region is not what leaves it without a contact.
    Executa(QStringLiteral("insert into FAT_CLIENTE_REGIAO (CLIENTE, REGIAO) values (902, 3)"));
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, REGIAO) values (903, 'Agendado', 3)"));
    Veiculo(901, "CH-NEAR", "ONIX", 37500);  // 2500 short: within the 2000 + 1000 window
    Veiculo(901, "CH-DUE", "ONIX", 39200);   // due with the 1000 km anticipation
    // Nearly due like CH-NEAR, but with no due vehicle of the same customer beside it: it opens no
    // contact.
    Veiculo(902, "CH-SINGLE", "ONIX", 37500);
    // Far past 40000 km, yet scheduled 5 days ago, inside the minimum period of 30 in the
    // parameters, so it is left out.
    Veiculo(903, "CH-RECENT", "ONIX", 80000, 5);

    EXPECT_EQ(Agenda(), 1);

    // The contact carries the due chassis although CH-NEAR was inserted first, and the description
    // lists the due one first too. Department 10 and user 7 come from the seller's row.
    EXPECT_EQ(Linhas("select CLIENTE, CHASSI, PERIODO_TROCA, SITUACAO, ORIGEM, TIPO_CONTATO, SUB_TIPO_CONTATO, "
                     "FORMA_CONTATO, ORIGEM_TRAFEGO, DEPARTAMENTO, USUARIO_ENCAMINHADO, DES_CONTATO from CAC_CONTATO"),
              QStringList{"901|CH-DUE|7|A|V|4|2|3|6|10|7|Automático - Agendamento por Período de Troca para o(s) "
                          "seguinte(s) veículo(s): \n - Chassi: CH-DUE Modelo : ONIX\n - Chassi: CH-NEAR Modelo : "
                          "ONIX\n"});
    EXPECT_EQ(Linhas("select PROVIDENCIA, TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, OV_AVALIAR_POTENCIAL from "
                     "CAC_PROVIDENCIA"),
              QStringList{"1|C|N|S"});
    // The nearly due vehicle is stamped along with the due one. CH-SINGLE keeps a null date, which
    // the comparison drops, and CH-RECENT keeps its date of 5 days ago.
    EXPECT_EQ(Linhas("select CHASSI from OFI_FICHA_SEGUIMENTO where DTA_ULT_AGENDA_PERIODO_TROCA >= "
                     "TRUNC(SYSDATE) - 1 order by 1"),
              (QStringList{"CH-DUE", "CH-NEAR"}));
}

// No region, no period rule and only 10 km: manual scheduling works without the conditions the
// automatic run demands. The quote in the chassis has to survive every statement that uses it.
TEST_F(PeriodoTroca, ManualSchedulingOpensOneContactAndChecksItsNumbers) {
    Parametros();
    Veiculo(901, "CH-O'BRIEN", "ONIX", 10);
    const int contato = Agenda(QStringLiteral("901;CH-O'BRIEN;7"));
    EXPECT_GT(contato, 0);
    EXPECT_EQ(Linhas("select CLIENTE, CHASSI, PERIODO_TROCA, DES_CONTATO from CAC_CONTATO"),
              QStringList{"901|CH-O'BRIEN|7| Agendamento Manual Referênte a Periodo de Troca para o ChassiCH-O'BRIEN"});
    EXPECT_EQ(Conta("OFI_FICHA_SEGUIMENTO where DTA_ULT_AGENDA_PERIODO_TROCA is not null"), 1);

    // The customer part must be a plain number; other text raises, and the count below shows that
    // no second contact was opened.
    EXPECT_THROW(Agenda(QStringLiteral("901 or 1=1;CH;7")), Exception);
    EXPECT_EQ(Conta("CAC_CONTATO"), 1);
}

// Makes user 7's session that of seller 5 in department 10, switches the owner check on and adds
// customer 950, who belongs to nobody until a test says otherwise. It inserts its own parameter
// row, so Parametros() must not be called as well for the same branch.
class DonoCliente : public PeriodoTroca {
protected:
    void SetUp() override {
        PeriodoTroca::SetUp();
        Aplicacao->VendedorUsuario = 5;
        Aplicacao->DepartamentoUsuario = 10;
        Aplicacao->NomeUsuario = QStringLiteral("Ana");
        Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, AVISA_DONO_CONTATO) values (1, 1, 'S')"));
        Executa(QStringLiteral("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values "
                               "(1, 1, 10, 'V')"));
        Executa(QStringLiteral("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values "
                               "(1, 1, 20, 'O')"));
        Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (950, 'Bruno Reis')"));
    }
    // Answers each question with the given value and records its text. The callback lives on the
    // stack and is valid only during the call; clearing first means perguntas holds the questions
    // of the latest call alone.
    bool Libera(bool resposta) {
        perguntas.clear();
        TMessageCallback callback([this, resposta](const nlohmann::json& arg) {
            perguntas.append(QString::fromStdString(arg.get<std::string>()));
            return nlohmann::json(resposta);
        });
        return servidor->LiberaAtendimentoCliente(950, &callback);
    }
    QStringList perguntas;
};

TEST_F(DonoCliente, ACustomerOfNobodyJoinsTheSellersPortfolio) {
    EXPECT_TRUE(Libera(true));
    EXPECT_TRUE(perguntas.isEmpty());
    // The literal date requires the test clock to stand at 14/03/2026.
    EXPECT_EQ(Linhas("select CLIENTE, VENDEDOR, DEPARTAMENTO, TO_CHAR(DTA_INCLUSAO, 'DD/MM/YYYY') from "
                     "FAT_CLIENTE_VENDEDOR"),
              QStringList{"950|5|10|14/03/2026"});
    // Owned through a sales department now: nothing more is written.
    Executa(QStringLiteral("update FAT_CLIENTE_VENDEDOR set DTA_INCLUSAO = null"));
    EXPECT_TRUE(Libera(true));
    // The date was blanked beforehand, so a rewritten or added row would show a date here instead
    // of the single x.
    EXPECT_EQ(Linhas("select coalesce(DTA_INCLUSAO, 'x') from FAT_CLIENTE_VENDEDOR"), QStringList{"x"});

    // Off in the parameters: nothing asked, nothing written.
    Executa(QStringLiteral("delete from FAT_CLIENTE_VENDEDOR"));
    Executa(QStringLiteral("update CAC_PARAMETRO set AVISA_DONO_CONTATO = 'N'"));
    EXPECT_TRUE(Libera(true));
    EXPECT_EQ(Conta("FAT_CLIENTE_VENDEDOR"), 0);
}

TEST_F(DonoCliente, ACustomerOfAnotherSellerNeedsTheUsersConfirmation) {
    Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) values (1, 1, "
                           "6, 12, 10)"));
    Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, NOME) values (12, 'Carla')"));
    Executa(QStringLiteral("insert into FAT_CLIENTE_VENDEDOR (CLIENTE, EMPRESA, REVENDA, VENDEDOR, DEPARTAMENTO) values "
                           "(950, 1, 1, 6, 10)"));
    // A snapshot of the database, compared after the refusal to show that answering no leaves it
    // unchanged.
    const QStringList antes = Banco();
    EXPECT_FALSE(Libera(false));
    // The question arrives as one string: the dialog kind, the separator #$#, then the text with
    // the owner's name taken from GER_USUARIO.
    EXPECT_EQ(perguntas, QStringList{"mtConfirmation#$#Atenção! Este cliente é do vendedor: [Carla]. Este cliente não "
                                     "pertence a sua carteira de clientes.\r\nContinuar com este Atendimento?"});
    EXPECT_EQ(Banco(), antes);

    EXPECT_TRUE(Libera(true));
    EXPECT_EQ(Linhas("select USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO from GER_MENSAGEM"),
              QStringList{"7|12|Cliente atendido por outro Vendedor"});
    // Going ahead notifies the owner, but seller 5 is not added to the customer's portfolio rows.
    EXPECT_EQ(Conta("FAT_CLIENTE_VENDEDOR"), 1);
}

}  // namespace
