// The recipient-manifest service client against a loopback web API: replies, refusals with their
// error files, the CNPJ kept inside its parameter, and a certificate that never reaches a file.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "core/context/uAplicacao.h"
#include "modules/general/registers/uSkarnMetodos.h"
#include "modules/general/session/udmGeral.h"
#include "support/ConexaoDeTeste.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrintQString.h"

namespace {

// The client writes its error files to SkarnErrors under the current directory, so the fixture
// moves the process into a temporary folder for the length of a test. The handlers store what they
// received in the members, for the test to compare.
class Skarn : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        servidor.Server().Post("/token", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"access_token":"abc","expires_in":60,"token_type":"bearer"})", "application/json");
        });
        // Refuses every request with 404. The body is a JSON string whose escaped line break
        // becomes a real one once it is decoded. The number of parameters is kept to show whether
        // the CNPJ was split.
        servidor.Server().Get("/api/FatSkarn/AtivarSkarn", [this](const httplib::Request& req, httplib::Response& res) {
            cnpjRecebido = QString::fromStdString(req.get_param_value("cnpj"));
            parametros = static_cast<int>(req.params.size());
            res.status = 404;
            res.set_content("\"Empresa não habilitada\\r\\nContate o suporte\"", "application/json");
        });
        // Fails with status 500 and no body, so the client gets no message text from the server.
        servidor.Server().Post("/api/FatSkarn/AtualizarCertificadoSkarn",
                               [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        servidor.Server().Post("/api/FatSkarn/EnviarManifestacaoSkarn",
                               [this](const httplib::Request& req, httplib::Response& res) {
                                   corpoRecebido = QString::fromStdString(req.body);
                                   res.set_content(R"({"ok":true})", "application/json");
                               });
        servidor.Start();
        Aplicacao->SetAPIVornDMS(servidor.BaseUrl());
        Aplicacao->LoginUsuario = QStringLiteral("ana");
        geral = std::make_unique<TdmGeral>();
        // Saved before the change of directory, since TearDown has to return to it.
        anterior = QDir::currentPath();
        QDir::setCurrent(pasta.path());
    }
    void TearDown() override {
        // Done before the temporary folder is removed with the fixture's members; some systems
        // will not delete the current directory of a running process.
        QDir::setCurrent(anterior);
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // The lines of the one error file written, as text of the code page it is written in.
    QStringList ArquivoDeErro() {
        const QDir erros(pasta.filePath("SkarnErrors"));
        const QStringList nomes = erros.entryList(QDir::Files);
        EXPECT_EQ(nomes.size(), 1);
        // An ASSERT cannot be used in a function that returns a value, so the count is tested
        // again here to avoid taking the first name of an empty list.
        if (nomes.size() != 1) {
            return {};
        }
        // The name is Skarn, an upper-case GUID without braces and fourteen digits, joined by
        // hyphens.
        EXPECT_TRUE(QRegularExpression("^Skarn-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}-\\d{14}\\.txt$")
                        .match(nomes.first())
                        .hasMatch())
            << nomes.first().toStdString();
        QFile arquivo(erros.filePath(nomes.first()));
        arquivo.open(QIODevice::ReadOnly);
        const QString texto = QString::fromLatin1(arquivo.readAll());
        // Removed after reading, so that the next call in the same test again finds exactly one
        // file.
        arquivo.remove();
        EXPECT_TRUE(texto.endsWith("\r\n"));
        // Empty parts are skipped, so the closing line break adds no entry. A message that has a
        // line break itself fills two.
        return texto.split("\r\n", Qt::SkipEmptyParts);
    }

    LoopbackHttpServer servidor;
    QTemporaryDir pasta;
    QString anterior;
    QString cnpjRecebido;
    QString corpoRecebido;
    int parametros = 0;
    std::unique_ptr<TdmGeral> geral;
};

TEST_F(Skarn, ARefusalKeepsItsStatusAndCleanedTextAndWritesWhatWasSent) {
    TSkarnMetodos skarn;
    // A refusal gives an empty result; the reason is kept in Error and in the error file.
    EXPECT_EQ(skarn.VerificaHabilitacaoSkarn(QStringLiteral("12345678000199&admin=1")), "");
    // The CNPJ stays one parameter, whatever it holds.
    EXPECT_EQ(cnpjRecebido, "12345678000199&admin=1");
    EXPECT_EQ(parametros, 1);
    EXPECT_EQ(skarn.Error->error->code, "404");
    EXPECT_EQ(skarn.Error->error->_message, "Empresa não habilitada\r\nContate o suporte");
    // The address is written as it was sent: the ampersand of the value is %26 and its equals sign
    // %3D, which is why the server saw one parameter.
    EXPECT_EQ(ArquivoDeErro(), (QStringList{"Envio: /api/FatSkarn/AtivarSkarn?cnpj=12345678000199%26admin%3D1",
                                            "Erro: Empresa não habilitada", "Contate o suporte"}));

    TRegistroClienteModel modelo;
    modelo.cnpj = QStringLiteral("11222333000181");
    // The overload that takes a customer record sends that record's cnpj.
    skarn.VerificaHabilitacaoSkarn(modelo);
    EXPECT_EQ(cnpjRecebido, "11222333000181");
    // Called for its checks and to delete the file; the lines are not needed.
    ArquivoDeErro();
}

TEST_F(Skarn, AManifestReturnsTheReplyAndACertificateNeverReachesTheErrorFile) {
    TSkarnMetodos skarn;
    EXPECT_EQ(skarn.ManifestacaoSkarn(R"({"chave":"35"})", "X"), R"({"ok":true})");
    EXPECT_EQ(corpoRecebido, R"({"chave":"35"})");
    // Success does not even create the folder. This has to be checked before the failing call
    // below creates it.
    EXPECT_FALSE(QDir(pasta.filePath("SkarnErrors")).exists());

    const QString certificado = QStringLiteral(R"({"pfx":"MIIKSEGREDO","senha":"s3nha"})");
    EXPECT_EQ(skarn.AtualizaCertificado(certificado, "X"), "");
    EXPECT_EQ(skarn.Error->error->code, "500");
    const QStringList linhas = ArquivoDeErro();
    ASSERT_FALSE(linhas.isEmpty());
    // For the certificate the file names just the path. Other posts write the body they sent, as
    // the "Envio: {}" at the end of this test shows.
    EXPECT_EQ(linhas.first(), "Envio: /api/FatSkarn/AtualizarCertificadoSkarn");
    EXPECT_FALSE(linhas.join("\n").contains("MIIKSEGREDO"));
    EXPECT_FALSE(linhas.join("\n").contains("s3nha"));

    // A server nobody answers on: the message of the failure, no status.
    Aplicacao->SetAPIVornDMS(QStringLiteral("http://127.0.0.1:1"));
    EXPECT_EQ(skarn.ManifestacaoSkarn("{}", "X"), "");
    // The code is empty again, not the "500" of the call before, so a failure without a reply does
    // not keep an old status.
    EXPECT_EQ(skarn.Error->error->code, "");
    EXPECT_FALSE(skarn.Error->error->_message.isEmpty());
    // value(0) gives an empty text for an empty list, so a missing file fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(ArquivoDeErro().value(0), "Envio: {}");
}

TEST_F(Skarn, TheMessageShownPrefersThePortugueseDescription) {
    TSkarnError erro;
    erro.error->_message = "Not enabled";
    EXPECT_EQ(erro.RetornaMensagemErro(), "Not enabled");
    // The English entry comes first and must still lose to the Portuguese one.
    erro.error->languages = {{"en", "Not enabled here"}, {"PT-BR", "Não habilitada"}};
    EXPECT_EQ(erro.RetornaMensagemErro(), "Não habilitada");
    // With neither an English nor a Portuguese entry, the general message is used and the Spanish
    // text is passed over.
    erro.error->languages = {{"es", "No habilitada"}};
    EXPECT_EQ(erro.RetornaMensagemErro(), "Not enabled");
}

TEST_F(Skarn, ABranchUsesTheServiceOnlyWhenMarked) {
    Executa("insert into GER_EMPRESA (EMPRESA) values (1)");
    Executa("insert into GER_REVENDA (EMPRESA, REVENDA, ATIVO_SKARN) values (1, 1, 'S')");
    Executa("insert into GER_REVENDA (EMPRESA, REVENDA) values (1, 2)");
    TSkarnMetodos skarn;
    EXPECT_EQ(skarn.SkarnAtivo(1, 1), "S");
    // The column was left out of the insert for branch 2, and branch 3 has no row at all; both
    // read as "N".
    EXPECT_EQ(skarn.SkarnAtivo(1, 2), "N");
    EXPECT_EQ(skarn.SkarnAtivo(1, 3), "N");
}

}  // namespace
