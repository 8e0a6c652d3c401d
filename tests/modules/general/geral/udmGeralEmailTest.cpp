/*
 * Exercises two services of TdmGeral against the demo branch: sending e-mail and looking up
 * sellers, users and managers. For e-mail, a loopback server is started, Conta writes its port and
 * the enciphered password into the branch row, EnviaEmail sends, and the test inspects the
 * recorded session or the message rows left for user 12. The lookup test reuses the same fixture
 * but needs no server, only rows inserted through Executa.
 */
#include <gtest/gtest.h>

#include <memory>

#include "LoopbackSmtpServer.h"
#include "core/utils/QORUtils.h"
#include "core/context/uAplicacao.h"
#include "modules/general/email/uGeralEmail.h"
#include "modules/general/session/udmGeral.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// The demo branch sending through a loopback SMTP server, its password enciphered in the row and
// failures told to user 12.
class EmailDaRevenda : public ConexaoDeTeste {
protected:
    EmailDaRevenda() : ConexaoDeTeste(true, false) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // Set before anything calls Cript or builds TdmGeral, so enciphering in Conta and
        // deciphering in EnviaEmail work from the same folder.
        DefineDiretorioChave(banco.Folder());
        TerminaAplicacao = [] {};
        geral = std::make_unique<TdmGeral>();
        ASSERT_TRUE(geral->ConexaoOK());
    }
    void TearDown() override {
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // Points branch 1 of company 1 at the given port. The enciphered password is the last value
    // put into the text, so a percent sign in it cannot be taken for a placeholder.
    void Conta(quint16 porta, const QString& senha) {
        Executa(QStringLiteral(
                    "update GER_REVENDA set HOST_EMAIL = '127.0.0.1', PORT_EMAIL = %1, USUARIO_EMAIL = "
                    "'agenda', SENHA_EMAIL = '%2', EMAIL_AGENDA = 'agenda@serraazul.com.br', "
                    "USUARIO_RETORNO = 12, READTIMEOUT = 0 where EMPRESA = 1 and REVENDA = 1")
                    .arg(porta)
                    .arg(Cript(senha)));
    }
    // Gives one line per message addressed to user 12, its columns joined by '|' in the order of
    // the select.
    QStringList Mensagens() {
        return Linhas(
            QStringLiteral("select USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM from GER_MENSAGEM "
                           "where USUARIO_DESTINO = 12"));
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
};

TEST_F(EmailDaRevenda, SendsWithTheBranchAccountAndTheDecipheredPassword) {
    SmtpServerOptions opcoes;
    // The row holds only the enciphered text, so this server accepts the login only if EnviaEmail
    // deciphers it first.
    opcoes.RequireAuth = true;
    opcoes.Password = QStringLiteral("Segredo9");
    LoopbackSmtpServer servidor(opcoes);
    // Has to follow the construction of the server, whose port goes into the row.
    Conta(servidor.Port(), QStringLiteral("Segredo9"));
    geral->EnviaEmail(QStringLiteral("Revisão\r\nBcc: intruso@x.com"), QStringLiteral("<p>Olá</p>"),
                      QStringLiteral("cliente@x.com\r\nBcc: outro@x.com"), {}, {},
                      QStringLiteral("copia@x.com"), QStringLiteral("mARIA da silva"));
    const SmtpSession sessao = servidor.Sessions().at(0);
    EXPECT_EQ(sessao.AuthUser, QStringLiteral("agenda"));
    EXPECT_EQ(sessao.AuthPassword, QStringLiteral("Segredo9"));
    EXPECT_EQ(sessao.MailFrom, QStringLiteral("<agenda@serraazul.com.br>"));
    // The copy address must reach the server as a recipient and yet stay out of the message text,
    // as checked further down: it is a blind copy.
    EXPECT_TRUE(sessao.Recipients.join(QLatin1Char(' ')).contains(QStringLiteral("<copia@x.com>")));
    const QString dados = QString::fromUtf8(sessao.Data);
    EXPECT_TRUE(dados.contains(QStringLiteral("Reply-To: agenda@serraazul.com.br\r\n")));
    EXPECT_TRUE(dados.contains(QStringLiteral("<agenda@serraazul.com.br>")));
    // A line break in a subject or an address never opens a header of its own.
    EXPECT_FALSE(dados.contains(QStringLiteral("\r\nBcc:")));
    EXPECT_FALSE(dados.contains(QStringLiteral("copia@x.com")));
    EXPECT_TRUE(Mensagens().isEmpty());
    EXPECT_EQ(NomeCapitalizado(QStringLiteral("mARIA da silva")), QStringLiteral("Maria Da Silva"));
}

TEST_F(EmailDaRevenda, RefusedSendLeavesOneMessageWithoutThePassword) {
    SmtpServerOptions opcoes;
    opcoes.RequireAuth = true;
    // Differs from the password in the row, so the login is refused.
    opcoes.Password = QStringLiteral("outra");
    LoopbackSmtpServer servidor(opcoes);
    Conta(servidor.Port(), QStringLiteral("Segredo9"));
    geral->EnviaEmail(QStringLiteral("Assunto"), QStringLiteral("Texto"), QStringLiteral("cliente@x.com"), {},
                      {}, {}, {});
    const QStringList mensagens = Mensagens();
    // Fatal on purpose, since at(0) below needs an element.
    ASSERT_EQ(mensagens.size(), 1);
    // The sender is user 0. EnviaEmail reports the failure through this row and returns normally,
    // with no exception and no dialog.
    EXPECT_TRUE(mensagens.at(0).startsWith(QStringLiteral("0|12|Erro ao enviar e-mail|")));
    EXPECT_FALSE(mensagens.at(0).contains(QStringLiteral("Segredo9")));
    EXPECT_TRUE(dialogos.Shown().empty());
}

}  // namespace

namespace {

// Users, sellers and managers translated through the general pair.
TEST_F(EmailDaRevenda, SellersUsersAndManagersAreLookedUpAndZeroWhenNone) {
    // User 12 is a seller in both branches under different numbers, so a lookup that ignored the
    // branch would mix up 40 and 41.
    Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) values "
                           "(1, 1, 40, 12, 3), (1, 2, 41, 12, null)"));
    Executa(QStringLiteral("update GER_USUARIO set GERENTE = 9 where USUARIO = 1"));
    // Starts at a value no lookup should return, so that the first call is seen to write it.
    int departamento = -1;
    EXPECT_EQ(geral->BuscaVendedorPorUsuario(1, 1, 12, departamento), 40);
    EXPECT_EQ(departamento, 3);
    EXPECT_EQ(geral->BuscaVendedorPorUsuario(1, 2, 12, departamento), 41);
    // A null department comes back as 0.
    EXPECT_EQ(departamento, 0);
    EXPECT_EQ(geral->BuscaVendedorPorUsuario(1, 1, 13, departamento), 0);
    EXPECT_EQ(departamento, 0);
    EXPECT_EQ(geral->BuscaUsuarioPorVendedor(1, 1, 40), 12);
    // Seller 41 exists only in branch 2, so asking in branch 1 finds no user.
    EXPECT_EQ(geral->BuscaUsuarioPorVendedor(1, 1, 41), 0);
    EXPECT_EQ(geral->BuscaGerenteUsuario(1), 9);
    EXPECT_EQ(geral->BuscaGerenteUsuario(999), 0);
}

}  // namespace
