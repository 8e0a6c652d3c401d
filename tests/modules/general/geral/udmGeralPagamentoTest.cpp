// The payment ways of a counter sale and a workshop order as the payment terminal sees them, and
// the web payment page: the request in the browser's token, the wait for the browser (played by a
// script in a temporary folder) and the payment read afterwards.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/net/QORUtilsRest.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "support/ConexaoDeTeste.h"
#include "support/NavegadorDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Branch 1 takes terminal payments with conditions 30 (credit) and 31 (debit), condition 40 is a
// card payment; branch 2 names condition 30 for the terminal but does not use it.
class Pagamento : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Executa("insert into GER_REVENDA (EMPRESA, REVENDA, USA_PLENDO, CONDICAO_PAGCRE_PLENDO, "
                "CONDICAO_PAGDEB_PLENDO) values (1, 1, 'S', 30, 31)");
        Executa("insert into GER_REVENDA (EMPRESA, REVENDA, USA_PLENDO, CONDICAO_PAGCRE_PLENDO) values (1, 2, 'N', "
                "30)");
        Executa("insert into FIN_REF_PAGTO_CARTAO (EMPRESA, REVENDA, CONDICAO) values (1, 1, 40)");
        // Counter sale of contact 500: cash, terminal credit, card, and a row of another origin.
        for (const char* linha : {"1, 1, 500, 1, 1, 0, 100, 'P'", "1, 1, 500, 2, 30, 0, 50, 'P'",
                                  "1, 1, 500, 3, 40, 30, 25, 'P'", "1, 1, 500, 4, 1, 0, 999, 'X'",
                                  "1, 2, 500, 1, 30, 0, 70, 'P'"}) {
            Executa(QStringLiteral("insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, CONDICAO, "
                                   "NRO_DIAS, VALOR, ORIGEM) values (%1)")
                        .arg(QLatin1String(linha)));
        }
        // Workshop order 700 of contact 501: terminal debit on service type A, cash on B.
        Executa("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 1, 700, 501)");
        for (const char* linha : {"'A', 31, 0, 60", "'B', 2, 0, 10"}) {
            Executa(QStringLiteral("insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, "
                                   "CONDICAO, NRO_DIAS, VALOR, ORIGEM) values (1, 1, 700, %1, 'G')")
                        .arg(QLatin1String(linha)));
        }
        geral = std::make_unique<TdmGeral>();
    }
    void TearDown() override {
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // A payment title of counter row (contador, condicao, dias) of contact 500 with its QR item.
    void TituloBalcao(int titulo, int contador, int condicao, int dias, int status) {
        Executa(QStringLiteral("insert into FAT_MEIOSPAGAMENTO_TITULO (EMPRESA, REVENDA, TITULO, EMP_FORMPAG, "
                               "REV_FORMPAG, CONTATO_FORMPAG, CONTADOR_FORMPAG, CONDICAO_FORMPAG, NRO_DIAS_FORMPAG, "
                               "EMP_QRVORN, REV_QRVORN, CONTATO_QRVORN, SEQUENCIA_QRVORN) values (1, 1, %1, 1, 1, "
                               "500, %2, %3, %4, 1, 1, 500, %1)")
                    .arg(titulo)
                    .arg(contador)
                    .arg(condicao)
                    .arg(dias));
        Executa(QStringLiteral("insert into FAT_PAGTO_QRVORN_ITEM (EMPRESA, REVENDA, CONTATO, SEQUENCIA, STATUS) "
                               "values (1, 1, 500, %1, %2)")
                    .arg(titulo)
                    .arg(status));
    }

    std::unique_ptr<TdmGeral> geral;
};

TEST_F(Pagamento, TheValuesSplitIntoTerminalAndOtherPayments) {
    EXPECT_DOUBLE_EQ(geral->ValorCondicoesNaoSaoCondicoesPlendo(1, 1, 500, "B", ""), 100);
    EXPECT_DOUBLE_EQ(geral->ValorCondicoesPlendo(1, 1, 500, 999, "B", 0, ""), 75);
    // The terminal conditions of a branch that does not use the terminal are neither kind.
    EXPECT_DOUBLE_EQ(geral->ValorCondicoesNaoSaoCondicoesPlendo(1, 2, 500, "B", ""), 0);
    EXPECT_DOUBLE_EQ(geral->ValorCondicoesPlendo(1, 2, 500, 999, "B", 0, ""), 0);
    // No terminal row gives 0; an attendance type of neither kind gives the total passed in.
    EXPECT_DOUBLE_EQ(geral->ValorCondicoesPlendo(1, 1, 501, 999, "B", 0, ""), 0);
    EXPECT_DOUBLE_EQ(geral->ValorCondicoesPlendo(1, 1, 500, 123.45, "X", 0, ""), 123.45);
    EXPECT_DOUBLE_EQ(geral->ValorCondicoesNaoSaoCondicoesPlendo(1, 1, 500, "X", ""), 0);
    // A workshop order: the contact's order whatever the service type, or the order and type given.
    EXPECT_DOUBLE_EQ(geral->ValorCondicoesNaoSaoCondicoesPlendo(1, 1, 501, "Oficina", "A"), 10);
    EXPECT_DOUBLE_EQ(geral->ValorCondicoesPlendo(1, 1, 501, 999, "O", 700, "A"), 60);
    EXPECT_DOUBLE_EQ(geral->ValorCondicoesPlendo(1, 1, 501, 999, "O", 700, "B"), 0);

    EXPECT_TRUE(geral->CondicaoReferenciaPagtoCartao(1, 1, 40));
    EXPECT_FALSE(geral->CondicaoReferenciaPagtoCartao(1, 1, 30));
}

TEST_F(Pagamento, TheSaleIsCompleteWhenEveryTerminalPaymentHasAPaidItem) {
    // Nothing linked yet.
    EXPECT_FALSE(geral->CondicoesPlendoPagamentoCompleto(1, 1, 500, "B", ""));
    TituloBalcao(1, 2, 30, 0, 5);
    TituloBalcao(2, 3, 40, 30, 2);
    EXPECT_FALSE(geral->CondicoesPlendoPagamentoCompleto(1, 1, 500, "B", ""));
    Executa("update FAT_PAGTO_QRVORN_ITEM set STATUS = 3 where SEQUENCIA = 2");
    EXPECT_TRUE(geral->CondicoesPlendoPagamentoCompleto(1, 1, 500, "B", ""));
    // No terminal payment at all is complete; another attendance type is not.
    EXPECT_TRUE(geral->CondicoesPlendoPagamentoCompleto(1, 2, 500, "B", ""));
    EXPECT_FALSE(geral->CondicoesPlendoPagamentoCompleto(1, 1, 500, "X", ""));

    // The workshop order's terminal payment of service type A, then paid.
    EXPECT_FALSE(geral->CondicoesPlendoPagamentoCompleto(1, 1, 501, "O", "A"));
    EXPECT_TRUE(geral->CondicoesPlendoPagamentoCompleto(1, 1, 501, "O", "B"));
    Executa("insert into FAT_MEIOSPAGAMENTO_TITULO (EMPRESA, REVENDA, TITULO, EMP_FORMPAG_OS, REV_FORMPAG_OS, NRO_OS, "
            "TIPO_SERVICO_OS, CONDICAO_FORMPAG_OS, ORIGEM_OS, NRO_DIAS_FORMPAG_OS, EMP_QRVORN, REV_QRVORN, "
            "CONTATO_QRVORN, SEQUENCIA_QRVORN) values (1, 1, 3, 1, 1, 700, 'A', 31, 'G', 0, 1, 1, 501, 1)");
    Executa("insert into FAT_PAGTO_QRVORN_ITEM (EMPRESA, REVENDA, CONTATO, SEQUENCIA, STATUS) values (1, 1, 501, 1, 5)");
    EXPECT_TRUE(geral->CondicoesPlendoPagamentoCompleto(1, 1, 501, "O", "A"));
}

// The browser is a script that keeps the argument it receives and the page it names, then does
// what the test asks.
class PagamentoOnline : public Pagamento {
protected:
    void SetUp() override {
        Pagamento::SetUp();
        Aplicacao->URLVornDMS = QStringLiteral("https://app.exemplo/VornDMSPrincipal");
        Aplicacao->LoginUsuario = QStringLiteral("ana");
        Aplicacao->sPbSenhaUsuario = QStringLiteral("Segredo9");
        Executa("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DEPARTAMENTO) values (1, 1, 500, 12)");
    }
    void Navegador(const char* depois) {
        navegador = std::make_unique<TNavegadorDeTeste>(pasta.path(), depois);
        Aplicacao->NavegadorPadrao = navegador->Programa();
    }
    QString Arquivo(const char* nome) {
        QFile arquivo(pasta.filePath(QLatin1String(nome)));
        return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
    }
    // The token's payment request as the page the browser received forwards it; the command line
    // itself names the page only.
    nlohmann::ordered_json Pedido() {
        const QString linha = navegador->Argumento(0);
        EXPECT_TRUE(linha.startsWith(QStringLiteral("--app=file:///"))) << linha.toStdString();
        EXPECT_FALSE(linha.contains(QStringLiteral("token"))) << linha.toStdString();
        const QString endereco = navegador->Endereco();
        const QString inicio = QStringLiteral("https://app.exemplo/VornDMSPrincipal/#/externallogin?token=");
        EXPECT_TRUE(endereco.startsWith(inicio)) << endereco.toStdString();
        const auto token = nlohmann::ordered_json::parse(DecodificaBase64(endereco.mid(inicio.size())).toStdString());
        EXPECT_EQ(token.at("pathFrontend"), "meios-de-pagamento");
        EXPECT_EQ(token.at("user").at("login"), "ana");
        EXPECT_EQ(token.at("user").at("senha"), "Segredo9");
        return token.at("data");
    }

    std::unique_ptr<TNavegadorDeTeste> navegador;
    QTemporaryDir pasta;
    ScriptedDialogs dialogos;
};

TEST_F(PagamentoOnline, TheRequestReachesThePageAndThePaymentIsReadWhenTheBrowserEnds) {
    Aplicacao->Usuario = 7;
    Navegador("sleep 1; echo fim > \"$d/fim.txt\"");
    EXPECT_FALSE(geral->PagamentOnline(1, 1, 500, 88, "Balcao", "", 175, 50, "1;2", false));
    EXPECT_EQ(Arquivo("fim.txt"), QStringLiteral("fim\n"));  // the call waited for the browser
    EXPECT_EQ(Pedido().dump(),
              R"({"Empresa":1,"Revenda":1,"Contato":500,"Cliente":88,"TipoAtendimento":"B","TipoServicoOS":"",)"
              R"("SolicitacoesOs":"1;2","Tipo":"Q","Subtipo":"Q","Valor":50.0,"Departamento":12,"Usuario":7,)"
              R"("ValorTotal":175.0})");

    // Paid items of the contact: the plain call reads them; the front cashier asks the terminal rows.
    Executa("insert into FAT_PAGTO_QRVORN_ITEM (EMPRESA, REVENDA, CONTATO, SEQUENCIA, STATUS) values (1, 1, 500, 9, 5)");
    Navegador("");
    EXPECT_TRUE(geral->PagamentOnline(1, 1, 500, 88, "B", "", 175, 50, "", false));
    EXPECT_FALSE(geral->PagamentOnline(1, 1, 500, 88, "B", "", 175, 50, "", true));
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(PagamentoOnline, ContactsWithoutARowSendTheirDepartmentAsGiven) {
    Navegador("");
    geral->PagamentOnline(1, 1, 0, 88, "", "", 10, 10, "", false);
    const auto semContato = Pedido();
    EXPECT_EQ(semContato.at("Departamento"), 0);
    EXPECT_EQ(semContato.at("TipoAtendimento"), std::string(1, '\0'));
    geral->PagamentOnline(1, 1, 501, 88, "B", "", 10, 10, "", false);
    EXPECT_EQ(Pedido().at("Departamento"), -1);
}

TEST_F(PagamentoOnline, ANegativeValueIsRefusedBeforeAnyBrowserStarts) {
    Navegador("");
    EXPECT_FALSE(geral->PagamentOnline(1, 1, 500, 88, "B", "", 10, -0.01, "", false));
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Valor inválido! Verifique os valores da condição do tipo Q."));
    EXPECT_EQ(dialogos.Last().Message.Type, mtWarning);
    EXPECT_TRUE(Arquivo("linha.txt").isEmpty());
}

// However long the page stays open, the call waits for the person to close it and leaves it open.
TEST_F(PagamentoOnline, TheCallWaitsUntilThePersonClosesTheBrowserAndReadsThePaymentThen) {
    Navegador("sleep 3\necho fechado > \"$d/fim.txt\"");
    QElapsedTimer relogio;
    relogio.start();
    QTimer::singleShot(1500, [this] {
        Executa("insert into FAT_PAGTO_QRVORN_ITEM (EMPRESA, REVENDA, CONTATO, SEQUENCIA, STATUS) values (1, 1, 500, 9, 3)");
    });
    EXPECT_TRUE(geral->PagamentOnline(1, 1, 500, 88, "B", "", 10, 10, "", false));
    EXPECT_GE(relogio.elapsed(), 3000);
    EXPECT_EQ(Arquivo("fim.txt"), QStringLiteral("fechado\n"));

    // A browser that cannot start: the payment is read at once.
    Aplicacao->NavegadorPadrao = pasta.filePath(QStringLiteral("nao-existe"));
    EXPECT_TRUE(geral->PagamentOnline(1, 1, 500, 88, "B", "", 10, 10, "", false));
}

}  // namespace
