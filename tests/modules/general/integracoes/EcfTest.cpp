/*
 * Checks two parts of EcfServer against a test database: whether a cash desk's fiscal printer may
 * be used, and the sale and reconciliation calls to an integrator played by a loopback HTTP
 * server. For the printer, AtualizaVendaBrutaEcf writes a control file of three lines (serial,
 * grand total, program code), and ImpressoraFiscalOK compares it with the printer's rows. Tests
 * spoil a line or a row and read the refusal from the recorded messages. For the integrator, they
 * set the JSON answer first, then look at the returned texts or the updated rows.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <unistd.h>

#include "core/utils/QORUtils.h"
#include "core/context/uAplicacao.h"
#include "modules/general/funcoes/FuncoesGeraisNoBanco.h"
#include "modules/general/integrations/udmFuncoesGeraisServerEcf.h"
#include "support/ConexaoDeTeste.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrintQString.h"

namespace {

// Its last four digits, 4521, name the control file Imp_4521.txt.
const QString kSerie = "QL0712200000004521";

// The demo cash desk 1 with its printer, its control file kept in the test's folder.
class EcfNoBanco : public ConexaoDeTeste {
protected:
    EcfNoBanco() : ConexaoDeTeste(true) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        DefineDiretorioChave(banco.Folder());
        // The closing slash is needed, since file names are joined directly to this text.
        pasta = banco.Folder() + "/ecf/";
        ASSERT_TRUE(QDir().mkpath(pasta));
        // Points the desk at the test's folder, so the check reads the same file that the tests
        // write and spoil.
        Executa("update FIN_CAIXA set PASTA_ARQ_CRIPTOGRF_ECF = '" + pasta + "' where EMPRESA = 1 and CAIXA = 1");
        Aplicacao->DataProcessamento = Date();
        // Set before the file is written, as the program code is its third line.
        Aplicacao->sPbCodigoMD5 = "0123456789abcdef0123456789abcdef";
        // The total has to equal the one in the demo printer's row, or the desk would be refused
        // from the start.
        EcfServer::AtualizaVendaBrutaEcf(pasta, kSerie, 152340.75);
    }
    QString Arquivo() const { return pasta + "Imp_4521.txt"; }
    // A missing file gives an empty list. Empty lines are dropped, so while the serial line is
    // blank the other lines move up by one index.
    QStringList LinhasArquivo() const {
        QFile f(Arquivo());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
    // The index must be that of an existing line. The whole file is written again with the other
    // lines unchanged.
    void GravaLinha(int i, const QString& texto) {
        QStringList linhas = LinhasArquivo();
        linhas[i] = texto;
        QFile f(Arquivo());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((linhas.join('\n') + '\n').toUtf8());
    }
    bool Ok() { return EcfServer::ImpressoraFiscalOK("1", &mensagens); }
    // Messages pile up during a test, so this may be an older one when the last call said nothing.
    QString Ultima() const { return mensagens.Textos.isEmpty() ? QString() : mensagens.Textos.last(); }

    QString pasta;
    CallbackGravado mensagens;
};

TEST_F(EcfNoBanco, TheDemoDeskIsReadyWithItsControlFileAndRefusesAnotherSerial) {
    EXPECT_EQ(LinhasArquivo().size(), 3);
    // 152340.75 is kept in cents, 15234075, filled with zeros to eighteen digits.
    EXPECT_EQ(DeCript(LinhasArquivo().at(1)), "000000000015234075");
    EXPECT_TRUE(Ok()) << (Ultima()).toStdString();
    // Encrypted like a real serial, so the line can be read and fails only because it names
    // another printer.
    GravaLinha(0, Cript("OUTRASERIE"));
    EXPECT_FALSE(Ok());
    EXPECT_TRUE(Ultima().startsWith("mtWarning#$#[Erro 2526] Série criptografada, lida do arquivo [" + Arquivo() +
                                    "] Série = [OUTRASERIE]"))
        << (Ultima()).toStdString();
}

TEST_F(EcfNoBanco, MissingFileOrSettingsAndTheDaysZReductionStopTheDesk) {
    QFile::remove(Arquivo());
    EXPECT_FALSE(Ok());
    EXPECT_TRUE(Ultima().contains("[Erro 2417] Arquivo de controle")) << (Ultima()).toStdString();
    // Puts the file back, so the next refusal can come only from the Z reduction dated today.
    EcfServer::AtualizaVendaBrutaEcf(pasta, kSerie, 152340.75);
    Executa("update FAT_IMP_FISCAL_REDUCAOZ set DTA_REDUCAO = TRUNC(SYSDATE)");
    EXPECT_FALSE(Ok());
    EXPECT_TRUE(Ultima().contains("Redução Z já foi emitida para o dia de hoje!"));
    // The reduction of today is still there, yet the message is about the settings: they are
    // checked first.
    Executa("update FAT_IMPRESSORA_FISCAL set VAL_GRANDE_TOTAL_ECF = null");
    EXPECT_FALSE(Ok());
    EXPECT_TRUE(Ultima().contains("Verifique se os seguintes campos"));
    const int antes = mensagens.Textos.size();
    EXPECT_FALSE(EcfServer::ImpressoraFiscalOK("1 or 1=1", &mensagens)) << "the desk is bound: no desk, no message";
    EXPECT_EQ(mensagens.Textos.size(), antes);
}

TEST_F(EcfNoBanco, RebuildsFollowTheCountersOfTheLastZReduction) {
    // An empty serial line with the counters of the last reduction is rebuilt.
    GravaLinha(0, "");
    EXPECT_TRUE(Ok());
    EXPECT_EQ(DeCript(LinhasArquivo().at(0)), kSerie);
    // A wrong grand total: refused while the restart counter is the reduction's, rebuilt above it.
    GravaLinha(1, Cript("000000000000000001"));
    EXPECT_FALSE(Ok());
    EXPECT_TRUE(Ultima().contains("[Erro 2420]")) << (Ultima()).toStdString();
    // Raises the restart counter above that of the last reduction, and the grand total is then
    // written again from the printer's row.
    Executa("update FAT_IMPRESSORA_FISCAL set NUM_CRO = 3");
    EXPECT_TRUE(Ok());
    EXPECT_EQ(DeCript(LinhasArquivo().at(1)), "000000000015234075");
    // The program code is compared only for the fiscal-printer program.
    GravaLinha(2, "ffffffffffffffffffffffffffffffff");
    // Back to the reduction's counter, so a rebuild cannot replace the wrong code before it is
    // compared.
    Executa("update FAT_IMPRESSORA_FISCAL set NUM_CRO = 2");
    EXPECT_TRUE(Ok());
    Aplicacao->UsaPAFECF = true;
    EXPECT_FALSE(Ok());
    EXPECT_TRUE(Ultima().contains("[Erro 2625] Número do MD5")) << (Ultima()).toStdString();
}

TEST_F(EcfNoBanco, AShortSerialNamesTheFileAndAFailedWriteKeepsTheOldFile) {
    // With fewer than four characters the whole serial goes into the file name.
    EcfServer::AtualizaVendaBrutaEcf(pasta, "AB1", 10);
    EXPECT_TRUE(QFile::exists(pasta + "Imp_AB1.txt"));
    if (geteuid() == 0)
        GTEST_SKIP() << "a read-only folder does not stop the superuser";
    const QStringList antes = LinhasArquivo();
    // The folder allows no new entries, though the old file itself could still be opened for
    // writing. The exception expected next therefore means that the writer first creates another
    // file in the folder.
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_THROW(EcfServer::AtualizaVendaBrutaEcf(pasta, kSerie, 1), Exception);
    // Write permission returns before the comparison, so a failed check cannot leave the folder
    // locked.
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(LinhasArquivo(), antes);
}

// The fiscal-module integrator on a loopback server.
class IntegradorNoBanco : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Aplicacao->CNPJ = "41552908000276";
        // No lock is needed: the sale call waits for this answer, so the handler is done with
        // venda before the test reads it.
        integrador.Server().Post("/venda", [this](const httplib::Request& q, httplib::Response& r) {
            venda = QJsonDocument::fromJson(QByteArray::fromStdString(q.body)).object();
            r.set_content(respostaVenda, "application/json");
        });
        integrador.Server().Get("/Integrador/GetRetornoConciliacaoByChaveNota",
                                [this](const httplib::Request&, httplib::Response& r) {
                                    r.set_content(conciliacao, "application/json");
                                });
        integrador.Start();
        Aplicacao->UrlKelbClient = integrador.BaseUrl() + "/";
    }
    LoopbackHttpServer integrador;
    QJsonObject venda;
    std::string respostaVenda = R"({"IdPagamento":981,"IdReferenciaClient":"77"})";
    std::string conciliacao;
};

TEST_F(IntegradorNoBanco, ASaleStartsOnlyWithAClientReference) {
    // A sale posts to the address exactly as set, so the path belongs to it; reconciliation adds
    // its own path to the base address.
    Aplicacao->UrlKelbClient = integrador.BaseUrl() + "/venda";
    QString referencia, pagamento;
    EXPECT_TRUE(EcfServer::IniciaVendaSatKelb(1, 1, "loja", "POS9", "ignorado", 10, 99.9, referencia, pagamento, ""));
    EXPECT_EQ(referencia, "77");
    EXPECT_EQ(pagamento, "981");
    EXPECT_EQ(venda["Cnpj"].toString(), "41552908000276");
    EXPECT_EQ(venda["ChaveRequisicao"].toString(), "40718293-5061-7283-9405-162738495061");
    // An answer without IdReferenciaClient starts no sale, and referencia, still "77" from the
    // first call, must be emptied.
    respostaVenda = R"({"IdPagamento":0})";
    EXPECT_FALSE(EcfServer::IniciaVendaSatKelb(1, 1, "loja", "POS9", "", 10, 99.9, referencia, pagamento, "G1"));
    EXPECT_EQ(referencia, "");
}

TEST_F(IntegradorNoBanco, ReconciliationStoresItsIdentifiersBound) {
    // Two payment conditions share reference 77, so one returned entry must update both rows.
    for (int condicao : {1, 2})
        Executa(QString("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
                        "ID_REFERENCIA_CLIENT_SAT) values (1, 1, 500, %1, 1, 77)")
                    .arg(condicao));
    conciliacao = R"({"cStat":"100","RetornoIntegradorList":[{"IdReferenciaClient":77,"IdPagamento":981,)"
                  R"("IdFila":12,"Retorno":"3"}]})";
    CallbackGravado mensagens;
    EXPECT_TRUE(EcfServer::ConciliarCFeMFE(1, 1, 500, "3526", &mensagens));
    EXPECT_EQ(Linhas("select ID_PAGAMENTO_SEFAZ_SAT, ID_FILA_SEFAZ_SAT, ID_RETORNO_SEFAZ_SAT from "
                     "FAT_OPERACAO_CONDICAO where OPERACAO = 500"),
              QStringList({"981|12|3", "981|12|3"}));
    // The answer now lacks cStat and has a Retorno that is no number: the call still succeeds, and
    // 0 is stored in both rows.
    conciliacao = R"({"RetornoIntegradorList":[{"IdReferenciaClient":77,"Retorno":"1 or 1=1"}]})";
    EXPECT_TRUE(EcfServer::ConciliarCFeMFE(1, 1, 500, "3526", &mensagens));
    EXPECT_EQ(Linhas("select count(*) from FAT_OPERACAO_CONDICAO where ID_RETORNO_SEFAZ_SAT = 0"), QStringList({"2"}))
        << "a text that is no number is no statement";
    // An answer that cannot be parsed gives false and an error message instead of an exception.
    conciliacao = "no json";
    EXPECT_FALSE(EcfServer::ConciliarCFeMFE(1, 1, 500, "3526", &mensagens));
    EXPECT_TRUE(mensagens.Textos.last().startsWith("mtError#$#Erro ao conciliar o MFE\n"));
}

}  // namespace
