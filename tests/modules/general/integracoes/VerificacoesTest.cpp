/*
 * Runs the checks of VerificacoesServer on the demo database: the ERP credit query, the database
 * space warnings and the inactive cost centre. The credit query works through tables: the program
 * adds a command to IWS_COMANDO, polls its status and reads the answer from IWS_SAP_RETORNO.
 * Servico plays the service at the other end by hooking the program's SQL trace and writing
 * through a second connection.
 */
#include <gtest/gtest.h>

#include "core/context/uAplicacao.h"
#include "modules/general/funcoes/FuncoesGeraisNoBanco.h"
#include "modules/general/integrations/udmFuncoesGeraisServerVerificacoes.h"
#include "modules/general/session/udmGeral.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

class VerificacoesNoBanco : public ConexaoDeTeste {
protected:
    VerificacoesNoBanco() : ConexaoDeTeste(true) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        geral = std::make_unique<TdmGeral>();
        Executa("update GER_REVENDA set TEMPOESPERA_SAP = 1 where EMPRESA = 1 and REVENDA = 1");
        Executa("insert into FAT_CLIENTE (CLIENTE, NOME, COD_CLIENTE_SAP) values (950, 'Matriz no ERP', 'E-77')");
    }
    void TearDown() override {
        // The hook uses outra and this fixture, so it is removed before outra is closed.
        if (dmConexao)
            dmConexao->SQLConnection->OnTrace = nullptr;
        outra.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // The integration service answers just before the program's given poll of the command's status
    // runs: driven by the program's own statements, so a loaded machine cannot shift it.
    void Servico(int consulta, const QString& v4, const QString& limite = "1500.50") {
        outra = banco.OpenConnection();
        // consulta, v4 and limite are captured by value because the hook runs after Servico has
        // returned and its arguments are gone.
        dmConexao->SQLConnection->OnTrace = [this, consulta, v4, limite](const QString& sql) {
            // The count rises only for status polls, as the first condition cuts the second off.
            // With consulta 3, polls 1 and 2 pass untouched and the third triggers the answer.
            if (!sql.contains("select STATUS from IWS_COMANDO") || ++consultas != consulta)
                return;
            auto c = outra->OpenCursor("select ID from IWS_COMANDO where PROCESSO = 'LIM CRED'");
            ASSERT_TRUE(c->Next());
            const QString id = c->Value(0).toString();
            c.reset();
            // The answer row goes in before the status turns to OK, so a program that sees OK
            // finds its data.
            outra->Execute("insert into IWS_SAP_RETORNO (ID_REGISTRO, MESSAGE_V1, MESSAGE_V2, MESSAGE_V3, MESSAGE_V4) "
                           "values ('LC10', '" + limite + "', '500', '1000.5', '" + v4 + "')");
            outra->Execute("update IWS_COMANDO set STATUS = 'OK' where ID = " + id);
        };
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TSQLConnection> outra;
    int consultas = 0;
    CallbackGravado mensagens;
};

TEST_F(VerificacoesNoBanco, TheErpAnswerOnTheLastAttemptCounts) {
    // Waiting one second polls three times: at once and every half second.
    Servico(3, "E-77@ ");
    // V4 holds the ERP code, an "@" and a mark; the blank mark here does not block. Code E-77
    // leads to customer 950, although the call asks about 10.
    double limite = 0, utilizado = 0, disponivel = 0;
    int faturamento = 0;
    EXPECT_TRUE(VerificacoesServer::VerificaClienteSAP(10, limite, utilizado, disponivel, faturamento));
    EXPECT_DOUBLE_EQ(limite, 1500.5);
    EXPECT_DOUBLE_EQ(utilizado, 500);
    EXPECT_DOUBLE_EQ(disponivel, 1000.5);
    EXPECT_EQ(faturamento, 950);
    EXPECT_EQ(consultas, 3) << "the answer came on the last poll";
    EXPECT_EQ(Linhas("select PROCESSO, COMPLEMENTO_SQL from IWS_COMANDO"), QStringList({"LIM CRED|10"}));
}

TEST_F(VerificacoesNoBanco, ABlockedOrUnreadableAnswerIsRefused) {
    Servico(1, "X");
    double limite = 0, utilizado = 0, disponivel = 0;
    int faturamento = 0;
    EXPECT_FALSE(VerificacoesServer::VerificaClienteSAP(10, limite, utilizado, disponivel, faturamento))
        << "without \"@\" the first character is the mark";
    EXPECT_EQ(faturamento, 10) << "and the ERP code is empty";
    // The figures are filled even on refusal, so a filled limit does not mean approval.
    EXPECT_DOUBLE_EQ(limite, 1500.5);
}

TEST_F(VerificacoesNoBanco, WithoutTheServiceTheCallTimesOutWithLimitMinusOne) {
    // No hook is set, so the status never becomes OK. The -1 sets a timeout apart from a refusal,
    // which leaves real figures.
    double limite = 0, utilizado = 0, disponivel = 0;
    int faturamento = 0;
    EXPECT_FALSE(VerificacoesServer::VerificaClienteSAP(10, limite, utilizado, disponivel, faturamento));
    EXPECT_DOUBLE_EQ(limite, -1);
}

TEST_F(VerificacoesNoBanco, SpaceWarningsFollowTheFreeSpaceThreshold) {
    // 600 rows of 4000 characters add 2,400,000 characters, so the base has a size to hold against
    // the maximum of 2 set below.
    for (int i = 0; i < 600; ++i)
        Executa("insert into GER_REGISTRO_CAPA (PROCESSO, LINHA, REGISTRO) values ('ESPACO', " + QString::number(i) +
                ", '" + QString(4000, 'x') + "')");
    // At 0 percent no free space is demanded and the filled base brings no warning; raising it to
    // 20 does.
    Executa("update GER_REVENDA set PCT_LIVRE_BD = 0, TAMANHO_MAXIMO_BD = 2 where EMPRESA = 1 and REVENDA = 1");
    VerificacoesServer::VerificaTablespaces(&mensagens);
    EXPECT_TRUE(mensagens.Textos.isEmpty()) << mensagens.Textos.join('\n').toStdString();

    Executa("update GER_REVENDA set PCT_LIVRE_BD = 20 where EMPRESA = 1 and REVENDA = 1");
    VerificacoesServer::VerificaTablespaces(&mensagens);
    ASSERT_EQ(mensagens.Textos.size(), 1);
    EXPECT_TRUE(mensagens.Textos.at(0).startsWith("mtWarning#$#O tamanho máximo da base de dados definido"));

    // The update service has not run for two days: logged and told, whatever the threshold.
    Executa("update GER_REVENDA set PCT_LIVRE_BD = 0 where EMPRESA = 1 and REVENDA = 1");
    Executa("update GER_EMPRESA set ULTIMA_BUSCA_SCRIPT = SYSDATE - 2 where EMPRESA = 1");
    // Drops the earlier warning, so the size of 1 below counts this call alone.
    mensagens.Textos.clear();
    VerificacoesServer::VerificaTablespaces(&mensagens);
    ASSERT_EQ(mensagens.Textos.size(), 1);
    EXPECT_TRUE(mensagens.Textos.at(0).contains("Serviço atualizador da base de dados"));
    EXPECT_EQ(Linhas("select VORN_DMS from GER_LOG_ERRO where MENSAGEM like 'O serviço [Vorn%'"), QStringList({"B"}));
}

TEST_F(VerificacoesNoBanco, TheCostCentreMessageIsFilledEvenWhenActive) {
    QString mensagem;
    EXPECT_FALSE(VerificacoesServer::VerificaCentroCustoInativo(1, 1, 61, mensagem));
    EXPECT_EQ(mensagem, QString::fromUtf8("ATENÇÃO: Centro de Custo [110 - Balcao de pecas] do Departamento [10 - Pecas] do Vendedor "
                        "[Vendedor Balcao] está inativo.\r\nVerifique o cadastro do Centro de Custo no Menu: "
                        "Contabilidade > Cadastros > Centro Custo"));
    Executa("update CTB_CENTRO_CUSTO set INATIVO_CONSULTAS = 'S'");
    EXPECT_TRUE(VerificacoesServer::VerificaCentroCustoInativo(1, 1, 61, mensagem));
    // The message is filled for active and inactive centres alike and left alone for seller 99, so
    // the return value is what decides.
    QString intacta = "antes";
    EXPECT_FALSE(VerificacoesServer::VerificaCentroCustoInativo(1, 1, 99, intacta));
    EXPECT_EQ(intacta, "antes");
}

}  // namespace
