// The web menus of the general module: released and forced menus, the web-only refusal, the
// browser's command line with the external-login token, the caches per session, and the small
// helpers of the branch and department registers.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <memory>

#include "core/net/QORUtilsRest.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/uMenusWeb.h"
#include "modules/general/session/udmGeral.h"
#include "platform/text/Exceptions.h"
#include "support/ConexaoDeTeste.h"
#include "support/LoopbackHttpServer.h"
#include "support/NavegadorDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// The tests compare this text in full, so the accents, the line break and the final full stop are
// all part of what must match.
const QString kSomenteWeb = QStringLiteral(
    "Este menu só pode ser acessado através do Vorn DMS (Web).\r\nContate o administrador do sistema "
    "solicitando a instalação/atualização.");

// The general pair on a fresh database, the suite's web API played by a loopback server and the
// browser by a script that keeps the argument it receives and the page that argument names.
class MenusWeb : public ConexaoDeTeste {
protected:
    // The order matters: the base fixture comes first, the routes are registered before Start, and
    // BaseUrl is read once the server runs. The session's address, login, password and browser are
    // in place before TdmGeral is built.
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // This route only hands out a bearer token and does not touch the counter, so pedidos
        // counts requests for the menu list alone.
        servidor.Server().Post("/token", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"access_token":"abc","expires_in":60,"token_type":"bearer"})",
                            "application/json");
        });
        // Plays the released-menus query. It joins company, branch, user and parent menu with
        // bars, and a parameter that was not sent comes out empty. A test can change status and
        // body between calls because both are read when the request arrives.
        servidor.Server().Get("/Geral/Cadastros/Usuarios/MenusLiberadosWEB/",
                              [this](const httplib::Request& req, httplib::Response& res) {
                                  // The handler runs on a thread of the server while the test body
                                  // reads the counter, which is why pedidos is atomic.
                                  ++pedidos;
                                  ultimaConsulta = QString::fromStdString(
                                      req.get_param_value("empresa") + "|" + req.get_param_value("revenda") +
                                      "|" + req.get_param_value("usuario") + "|" +
                                      req.get_param_value("menupai"));
                                  res.status = statusResposta;
                                  res.set_content(resposta, "application/json");
                              });
        servidor.Start();
        Aplicacao->SetAPIVornDMS(servidor.BaseUrl());
        Aplicacao->URLVornDMS = QStringLiteral("https://app.exemplo/VornDMSPrincipal");
        Aplicacao->LoginUsuario = QStringLiteral("ana");
        Aplicacao->sPbSenhaUsuario = QStringLiteral("Segredo9");
        Aplicacao->NavegadorPadrao = navegador.Programa();
        geral = std::make_unique<TdmGeral>();
    }
    void TearDown() override {
        // The module goes before the base fixture takes down what it was built on; left to the
        // member's own destructor, it would outlive that teardown.
        geral.reset();
        ConexaoDeTeste::TearDown();
    }

    // Must stay declared before navegador, which is initialised with its path. Members are
    // destroyed in reverse order, so the folder also outlives the browser script kept in it.
    QTemporaryDir pasta;
    TNavegadorDeTeste navegador{pasta.path()};
    LoopbackHttpServer servidor;
    std::atomic<int> pedidos{0};
    // Holds the last query as company|branch|user|parent menu, for example "1|1|7|30000".
    QString ultimaConsulta;
    // The default is an empty list, so a test that leaves it alone has no released menus, and a
    // menu that opens there does so because of the user's rights.
    std::string resposta = "[]";
    int statusResposta = 200;
    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
};

TEST_F(MenusWeb, WithoutAWebAddressOnlyTheWebOnlyMenusAreRefused) {
    // SetUp has filled the address, so it has to be emptied here, before the first check.
    Aplicacao->URLVornDMS.clear();
    Executa(
        "insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA, PRIVILEGIO) values (7, 15020, 1, 1, "
        "'L')");
    // True does not mean that a browser opened: menu 15020 is refused with the message and the
    // call still returns true. Menu 15021 below returns false and adds no message, which leaves
    // the dialog count at one.
    EXPECT_TRUE(geral->VerificaMenuWebEAbreNavegador(15020, true, 0));
    EXPECT_EQ(dialogos.Last().Message.Text, kSomenteWeb);
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    EXPECT_FALSE(geral->VerificaMenuWebEAbreNavegador(15021, true, 0));
    EXPECT_EQ(dialogos.Shown().size(), 1u);
    // Without a web address the list of released menus is not even asked for.
    EXPECT_EQ(pedidos, 0);
}

TEST_F(MenusWeb, ReleasedMenuOpensTheBrowserOnItsApplicationLoggedIn) {
    // The two entries differ on purpose: the first gives its menu number as text, the second as a
    // JSON number, and both have to be found.
    resposta = R"([{"menu":"30100","menuPai":"30000","desMenu":"Portal","rota":"/portal",)"
               R"("aplicacao":"VornDMSFabrica"},{"menu":30200,"aplicacao":"VornDMSPrincipal"}])";
    EXPECT_TRUE(geral->VerificaMenuWebEAbreNavegador(30100, true, 30000));
    EXPECT_EQ(ultimaConsulta, QStringLiteral("1|1|7|30000"));
    // The application of the matched entry is kept here and takes the place of the last part of
    // URLVornDMS: VornDMSPrincipal in the configured address becomes VornDMSFabrica in the one
    // opened.
    EXPECT_EQ(geral->sPvAplicacaoWeb, QStringLiteral("VornDMSFabrica"));
    // The command line, which every local user can read, names the page only.
    const QString linha = navegador.Argumento();
    // The argument is a local page opened as an application window. The page, read through
    // Endereco below, holds the real address with the token.
    EXPECT_TRUE(linha.startsWith(QStringLiteral("--app=file:///"))) << linha.toStdString();
    EXPECT_FALSE(linha.contains(QStringLiteral("token"))) << linha.toStdString();
    const QString endereco = navegador.Endereco();
    const QString inicio = QStringLiteral("https://app.exemplo/VornDMSFabrica/#/externallogin?token=");
    ASSERT_TRUE(endereco.startsWith(inicio)) << endereco.toStdString();
    const QString token = endereco.mid(inicio.size());
    EXPECT_TRUE(token.contains(QStringLiteral("\r\n")));  // the token is longer than one Base64 line
    // The decoded token is compared as one string, so key order and the absence of spaces count
    // too. The menu number travels as text in pathFrontend, and data is null when no parameters go
    // with the menu.
    EXPECT_EQ(DecodificaBase64(token).toStdString(),
              R"({"empresa":1,"revenda":1,"user":{"login":"ana","senha":"Segredo9"},"pathFrontend":"30100",)"
              R"("data":null})");

    // The list stays cached for the session; a number given as a number matches as well.
    EXPECT_TRUE(geral->VerificaMenuWebEAbreNavegador(30200, false, 0));
    EXPECT_EQ(geral->sPvAplicacaoWeb, QStringLiteral("VornDMSPrincipal"));
    // Menu 30300 is neither in the list nor among the user's rights, so nothing opens and nothing
    // is said.
    EXPECT_FALSE(geral->VerificaMenuWebEAbreNavegador(30300, false, 0));
    // Three menus were checked with one request. The cached list also served the later calls
    // although they passed parent 0 instead of 30000.
    EXPECT_EQ(pedidos, 1);
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(MenusWeb, ParametersFollowTheTokenInBase64) {
    struct Caso {
        // What is handed to AbreMenuWeb.
        QStringList parametros;
        // The exact text expected after Base64 decoding.
        QString lista;
    };
    // A single parameter is written without quotes, [a b]. With several, each is quoted and empty
    // ones are dropped, so "1", "" and "x" give ["1","x"].
    for (const Caso& caso :
         {Caso{{QStringLiteral("a b")}, QStringLiteral("[a b]")},
          Caso{{QStringLiteral("1"), QString(), QStringLiteral("x")}, QStringLiteral("[\"1\",\"x\"]")}}) {
        // Called directly, with no menu looked up first, so no list entry has chosen an
        // application and the address keeps the VornDMSPrincipal of URLVornDMS.
        geral->AbreMenuWeb(QStringLiteral("500"), caso.parametros);
        // The result is dropped. As in the test above, the argument is fetched before the address
        // of the page it names.
        navegador.Argumento();
        const QString linha = navegador.Endereco();
        ASSERT_TRUE(linha.startsWith(QStringLiteral("https://app.exemplo/VornDMSPrincipal/#/")));
        const qsizetype marca = linha.indexOf(QStringLiteral("&urlParams="));
        ASSERT_GT(marca, 0) << linha.toStdString();
        // 11 is the length of "&urlParams=", so the decoding starts right after the equals sign.
        EXPECT_EQ(QString::fromUtf8(DecodificaBase64(linha.mid(marca + 11))), caso.lista);
    }
}

TEST_F(MenusWeb, MenuRightsForceTheWebForTheirSessionOnly) {
    Executa(
        "insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA, PRIVILEGIO) values (7, 500, 1, 1, "
        "'L')");
    Executa(
        "insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA, PRIVILEGIO) values (7, 600, 1, 1, "
        "'C')");
    // The web list is empty here, so the true comes from the rights table: privilege 'L' on menu
    // 500 forces the web, while 'C' on menu 600 does not.
    EXPECT_TRUE(geral->VerificaMenuWebEAbreNavegador(500, false, 0));
    EXPECT_FALSE(geral->VerificaMenuWebEAbreNavegador(600, false, 0));

    // Another user of the same program: both caches are reloaded for that user.
    Aplicacao->Usuario = 8;
    // User 8 has no rows in the rights table. A true here would mean that the rights of user 7
    // were still cached.
    EXPECT_FALSE(geral->VerificaMenuWebEAbreNavegador(500, false, 0));
    // The parent is empty at the end because parent menu 0 is sent as no value.
    EXPECT_EQ(ultimaConsulta, QStringLiteral("1|1|8|"));
    // Back to user 7, then to another branch of the same company: the rights are the branch's.
    Aplicacao->Usuario = 7;
    // The caches hold one session at a time, so coming back to user 7 loads them again instead of
    // finding the earlier copy.
    EXPECT_TRUE(geral->VerificaMenuWebEAbreNavegador(500, false, 0));
    Aplicacao->Revenda = 2;
    EXPECT_FALSE(geral->VerificaMenuWebEAbreNavegador(500, false, 0));
    // One request each for user 7, user 8, user 7 again and branch 2. The check of menu 600 used
    // the cache of the first.
    EXPECT_EQ(pedidos, 4);
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(MenusWeb, FailedWebListIsReportedAndAskedAgainNextTime) {
    statusResposta = 500;
    resposta = "falhou";
    // A failed request counts as "not available" and is reported in a dialog; no exception reaches
    // the caller.
    EXPECT_FALSE(geral->MenuDisponivelWEB(30100, 0));
    ASSERT_EQ(dialogos.Shown().size(), 1u);
    // Only the fixed opening is compared; the detail that follows it is left free.
    EXPECT_TRUE(
        dialogos.Last().Message.Text.startsWith(QStringLiteral("Falha ao carregar os menus Web.\r\n")));
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);

    statusResposta = 200;
    // A reply with status 200 can fail as well: this one is an object where a list is expected,
    // and it gives a second message.
    resposta = R"({"erro":"sem lista"})";
    EXPECT_FALSE(geral->MenuDisponivelWEB(30100, 0));
    EXPECT_EQ(dialogos.Shown().size(), 2u);

    resposta = R"([{"menu":"30100","aplicacao":"VornDMSPrincipal"}])";
    // The same menu is found as soon as a valid list arrives. With three requests for three calls,
    // neither failure was cached as an empty list.
    EXPECT_TRUE(geral->MenuDisponivelWEB(30100, 0));
    EXPECT_EQ(pedidos, 3);
}

TEST_F(MenusWeb, PdfDefaultOfTheBranch) {
    // With no row for the branch the answer is "N". It turns to "S" after the insert below, so the
    // answer is read again on the next call.
    EXPECT_EQ(geral->PadraoEnviaPdfNfe(), QStringLiteral("N"));
    Executa("insert into GER_REVENDA (EMPRESA, REVENDA, NFE_ENVIA_PDF) values (1, 1, 'S')");
    Executa("insert into GER_REVENDA (EMPRESA, REVENDA, NFE_ENVIA_PDF) values (1, 2, 's')");
    EXPECT_EQ(geral->PadraoEnviaPdfNfe(), QStringLiteral("S"));
    Aplicacao->Revenda = 2;
    // Branch 2 holds a lower-case 's', which does not count as yes.
    EXPECT_EQ(geral->PadraoEnviaPdfNfe(), QStringLiteral("N"));
}

TEST_F(MenusWeb, ECommerceMarksOnlyTheBranchsIntegratedItemsKitsAndGroups) {
    // Each row beyond the first of its kind breaks one condition, so a condition lost from the
    // update shows up as a count above 1.
    for (const char* sql : {
             // Items 1 and 4 are integrated and sold in branch 1; 4 has a store index of its own;
             // 2 is not integrated; 3 is integrated but not sold in branch 1; 5 belongs to company 2.
             "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, INDICE_VARIRADAVURI) values (1, 1, 0)",
             "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE) values (1, 2)",
             "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE) values (1, 3)",
             "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, INDICE_VARIRADAVURI) values (1, 4, 9)",
             "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE) values (2, 5)",
             "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 1, 1)",
             "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 1, 2)",
             "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 2, 3)",
             "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 1, 4)",
             "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (2, 1, 5)",
             "insert into PEC_ITENS_INTEGRADOS (EMPRESA, ITEM_ESTOQUE, INTEGRADO) values (1, 1, 'S')",
             "insert into PEC_ITENS_INTEGRADOS (EMPRESA, ITEM_ESTOQUE, INTEGRADO) values (1, 2, 'N')",
             "insert into PEC_ITENS_INTEGRADOS (EMPRESA, ITEM_ESTOQUE, INTEGRADO) values (1, 3, 'S')",
             "insert into PEC_ITENS_INTEGRADOS (EMPRESA, ITEM_ESTOQUE, INTEGRADO) values (1, 4, 'S')",
             "insert into PEC_ITENS_INTEGRADOS (EMPRESA, ITEM_ESTOQUE, INTEGRADO) values (2, 5, 'S')",
             // Kit 1 active and integrated; 2 inactive; 3 not integrated.
             "insert into PEC_KIT (EMPRESA, KIT, KIT_ATIVO) values (1, 1, 'S')",
             "insert into PEC_KIT (EMPRESA, KIT, KIT_ATIVO) values (1, 2, 'N')",
             "insert into PEC_KIT (EMPRESA, KIT, KIT_ATIVO) values (1, 3, 'S')",
             "insert into PEC_KITS_INTEGRADOS (EMPRESA, KIT, INTEGRADO) values (1, 1, 'S')",
             "insert into PEC_KITS_INTEGRADOS (EMPRESA, KIT, INTEGRADO) values (1, 2, 'S')",
             "insert into PEC_GRUPOS_INTEGRADOS (EMPRESA, REVENDA, GRUPO) values (1, 1, 10)",
             "insert into PEC_GRUPOS_INTEGRADOS (EMPRESA, REVENDA, GRUPO) values (1, 2, 10)",
         }) {
        Executa(QString::fromLatin1(sql));
    }
    geral->MarcaAlteracaoEcommerce();
    // Conta takes a table name with its where clause. The checks go in pairs: the first counts the
    // marked rows, the second proves that the one marked is the row expected.
    EXPECT_EQ(Conta("PEC_ITEM_ESTOQUE where DTA_ALTER_PRECO_ECOMMERCE is not null"), 1);
    EXPECT_EQ(Conta("PEC_ITEM_ESTOQUE where DTA_ALTER_PRECO_ECOMMERCE is not null and ITEM_ESTOQUE = 1"), 1);
    EXPECT_EQ(Conta("PEC_KIT where DTA_ULTIMA_ALTERACAO is not null"), 1);
    EXPECT_EQ(Conta("PEC_KIT where DTA_ULTIMA_ALTERACAO is not null and KIT = 1"), 1);
    // Group 10 is integrated in both branches, so the branch is what tells the two rows apart.
    EXPECT_EQ(Conta("PEC_GRUPOS_INTEGRADOS where DTA_ALTERACAO is not null"), 1);
    EXPECT_EQ(Conta("PEC_GRUPOS_INTEGRADOS where DTA_ALTERACAO is not null and REVENDA = 1"), 1);
    EXPECT_EQ(Conta("GER_LOG_ERRO"), 0);
}

}  // namespace

// The page that carries the token: the user's own, forwarding to the web address as given.
TEST(PaginaExternalLogin, IsTheUsersOwnAndForwardsToAWebAddressOnly) {
    // The address carries a quote, a less-than sign and an ampersand, the characters that would
    // end or change the HTML attribute it is written into.
    const QString caminho = PaginaExternalLogin(QStringLiteral("https://app.exemplo/x/#/externallogin?token=a\"b<c&d"));
    // Every permission bit of group and others; the owner's bits are left out because the user
    // must be able to read the page.
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(caminho).permissions() & outros, QFileDevice::Permissions());
    // The folder is checked as well as the file.
    EXPECT_EQ(QFileInfo(QFileInfo(caminho).path()).permissions() & outros, QFileDevice::Permissions());
    QFile pagina(caminho);
    ASSERT_TRUE(pagina.open(QIODevice::ReadOnly));
    // The page forwards after 0 seconds, and the three special characters appear as &quot;, &lt;
    // and &amp;, which the browser turns back into the original address.
    EXPECT_TRUE(pagina.readAll().contains(
        "<meta http-equiv=\"refresh\" content=\"0;url=https://app.exemplo/x/#/externallogin?token=a&quot;b&lt;c&amp;d\">"));
    // A script address, a local file and an address with no scheme are each refused with an
    // exception, so no page path is returned for them.
    for (const char* endereco : {"javascript:alert(1)", "file:///etc/passwd", "app.exemplo/x"}) {
        EXPECT_THROW(PaginaExternalLogin(QLatin1String(endereco)), Exception) << endereco;
    }
}
