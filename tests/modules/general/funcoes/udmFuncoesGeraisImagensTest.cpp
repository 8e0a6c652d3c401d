// Invoice and customer images, DANFE files, attachment folders, links, the Oracle client language
// and the date helpers. Offscreen nothing opens: the viewers answer whether a file was there.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FuncoesGeraisNoBanco.h"
#include "platform/datetime/DateTime.h"

namespace {

// Checks the file, link and settings helpers of TdmFuncoesGerais against a temporary folder and
// the test database. SetUp points the image folders of company 1, branch 1 into that folder and
// stores customer 701, whose CPF forms the start of the file names. A test puts files or settings
// in place, calls a helper and then looks at the folder, the answer or the scripted dialogs.
// Several tests change a setting halfway and expect the same funcoes object to follow it on the
// next call.
class ImagensTest : public ConexaoDeTeste {
protected:
    ImagensTest() : ConexaoDeTeste(true) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        // The trailing slash matters: the tests join file names straight onto this string, and the
        // branch's setting gets the same text.
        notas = pasta.path() + QStringLiteral("/notas/");
        QDir().mkpath(notas);
        Executa(QStringLiteral("update GER_REVENDA set DIR_IMAGEM_CLIENTE = '%1', DIR_IMAGEM_NOTA_FISCAL = '%2' where "
                               "EMPRESA = 1 and REVENDA = 1")
                    .arg(pasta.path() + QLatin1Char('/'), notas));
        // The CPF has 11 digits and the file names carry 14, so 12345678901 appears in them as
        // 00012345678901.
        Executa(QStringLiteral("insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (701, 12345678901)"));
    }
    // Takes things down in the reverse order of SetUp: funcoes before geral, and both before the
    // base fixture ends.
    void TearDown() override {
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    void Grava(const QString& arquivo, const QByteArray& conteudo) {
        // The file is closed when f goes out of scope, so the content is on disk when the helper
        // returns.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    QByteArray Le(const QString& arquivo) {
        QFile f(arquivo);
        // The marker tells a file that cannot be opened from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    ScriptedDialogs dialogos;
    QTemporaryDir pasta;
    QString notas;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
};

TEST_F(ImagensTest, DanfeIsStoredUnderTheCustomersNumberAndReplacesTheOldOne) {
    const QString origem = pasta.filePath(QStringLiteral("danfe.pdf"));
    Grava(origem, "novo");
    // Padded customer number, invoice, series, then "_Danfe" and the extension of the source file.
    const QString destino = notas + QStringLiteral("00012345678901_123_1_Danfe.pdf");
    Grava(destino, "antigo");
    EXPECT_TRUE(funcoes->GravaArquivoDanfe(origem, 701, QStringLiteral("123"), QStringLiteral("1")));
    EXPECT_EQ(funcoes->sPbNomeArquivo, QStringLiteral("00012345678901_123_1_Danfe.pdf"));
    EXPECT_EQ(Le(destino), QByteArray("novo"));
    // One entry in the folder shows that replacing the old file leaves no temporary or backup copy
    // behind.
    EXPECT_EQ(QDir(notas).entryList(QDir::Files), QStringList{QStringLiteral("00012345678901_123_1_Danfe.pdf")});
    EXPECT_TRUE(funcoes->VisualizaArquivoDanfe(funcoes->sPbNomeArquivo));
    EXPECT_FALSE(funcoes->VisualizaArquivoDanfe(QStringLiteral("outro.pdf")));
    // An empty name answers true, while a name whose file is missing answers false.
    EXPECT_TRUE(funcoes->VisualizaArquivoDanfe(QString()));
}

TEST_F(ImagensTest, FailedCopyKeepsTheOlderDanfe) {
    // The name has no extension because the source below, a folder called "pasta", has none. This
    // is thus the very file a successful copy would replace.
    const QString destino = notas + QStringLiteral("00012345678901_123_1_Danfe");
    Grava(destino, "antigo");
    // A folder cannot be copied.
    const QString origem = pasta.filePath(QStringLiteral("pasta"));
    QDir().mkpath(origem);
    EXPECT_FALSE(funcoes->GravaArquivoDanfe(origem, 701, QStringLiteral("123"), QStringLiteral("1")));
    EXPECT_EQ(Le(destino), QByteArray("antigo"));
    EXPECT_FALSE(funcoes->GravaArquivoDanfe(pasta.filePath(QStringLiteral("nada.pdf")), 701, QStringLiteral("123"),
                                            QStringLiteral("1")));
}

TEST_F(ImagensTest, NamesStayInsideTheirFolder) {
    const QString origem = pasta.filePath(QStringLiteral("danfe.pdf"));
    Grava(origem, "novo");
    // Both the invoice number and the series become part of a file name, so a path separator in
    // either one is refused and the folder stays empty.
    EXPECT_FALSE(funcoes->GravaArquivoDanfe(origem, 701, QStringLiteral("../../fora"), QStringLiteral("1")));
    EXPECT_FALSE(funcoes->GravaArquivoDanfe(origem, 701, QStringLiteral("1"), QStringLiteral("a/b")));
    EXPECT_TRUE(QDir(notas).entryList(QDir::Files).isEmpty());
    // danfe.pdf does exist one level above notas, so the false answer comes from the name and not
    // from a missing file.
    EXPECT_FALSE(funcoes->VisualizaArquivoDanfe(QStringLiteral("../danfe.pdf")));
    Executa(QStringLiteral("update VEI_PARAMETRO set DIR_PASTA_ANEXOS = '%1' where EMPRESA = 1 and REVENDA = 1")
                .arg(pasta.path()));
    funcoes->AbrePastaAnexos(1, 1, QStringLiteral("../fora"));
    EXPECT_FALSE(QDir(pasta.filePath(QStringLiteral("../fora"))).exists());
}

TEST_F(ImagensTest, InvoiceImagesOfEveryExtension) {
    // Nothing is stored yet, so the same question that succeeds below fails first.
    EXPECT_FALSE(funcoes->VisualizaNota(701, QStringLiteral("123"), QStringLiteral("1")));
    Grava(notas + QStringLiteral("00012345678901_123_1.pdf"), "x");
    Grava(notas + QStringLiteral("00012345678901_123_1.jpg"), "x");
    EXPECT_TRUE(funcoes->VisualizaNota(701, QStringLiteral("123"), QStringLiteral("1")));
    EXPECT_EQ(funcoes->terminacao, QStringLiteral("pdf, jpg"));
    // Customer images lie in the other configured folder, and their names hold the padded number
    // and the image number, without a series.
    Grava(pasta.filePath(QStringLiteral("00012345678901_2.jpg")), "x");
    EXPECT_TRUE(funcoes->VisualizaImagemCliente(701, 2));
    EXPECT_FALSE(funcoes->VisualizaImagemCliente(701, 3));
    // Incomplete settings: the box, and nothing looked for.
    Executa(QStringLiteral("update GER_REVENDA set TERMINACAO_IMAGEM = null where EMPRESA = 1 and REVENDA = 1"));
    // The field still holds "pdf, jpg" from the calls above; it is emptied so that the null
    // setting decides the outcome.
    funcoes->terminacao.clear();
    // The answer is true here as well, so the message is what distinguishes incomplete settings
    // from an image found.
    EXPECT_TRUE(funcoes->VisualizaNota(701, QStringLiteral("123"), QStringLiteral("1")));
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Parâmetros de visualização de imagens incorretos."));
}

TEST_F(ImagensTest, SourceInvoicesAuthorisedAndAFailedQuestion) {
    // With no source invoice there is nothing left to authorise, and the answer is true.
    EXPECT_TRUE(funcoes->NotasOrigemValidadasSefaz(1, 1, 99));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, STATUS, OPERACAO, TIPO_NF, NFE_SITUACAO) values (1, 1, 9001, "
                           "'U', 'V11', 1, 'F', 99, 'E', 'P')"));
    EXPECT_FALSE(funcoes->NotasOrigemValidadasSefaz(1, 1, 99));
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set NFE_SITUACAO = 'A' where NUMERO_NOTA_FISCAL = 9001"));
    EXPECT_TRUE(funcoes->NotasOrigemValidadasSefaz(1, 1, 99));
    // Renaming the table makes the query itself fail. That must answer false, unlike a query that
    // merely finds no rows.
    Executa(QStringLiteral("alter table FAT_MOVIMENTO_CAPA rename to FAT_MOVIMENTO_CAPA_FORA"));
    EXPECT_FALSE(funcoes->NotasOrigemValidadasSefaz(1, 1, 99));
}

TEST_F(ImagensTest, AttachmentFolderAsksBeforeCreating) {
    funcoes->AbrePastaAnexos(1, 1, QStringLiteral("9ZZDEMO00AUR00001"));
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Diretório da pasta de anexos não informada nos parâmetros de veículos."));
    Executa(QStringLiteral("update VEI_PARAMETRO set DIR_PASTA_ANEXOS = '%1', DIR_PASTA_DOC_VINCULADO = '%1' where "
                           "EMPRESA = 1 and REVENDA = 1")
                .arg(pasta.path()));
    // The answer is queued before the call that asks. After mrNo the folder must not exist; the
    // same call after mrYes creates it.
    dialogos.Answer(mrNo);
    funcoes->AbrePastaAnexos(1, 1, QStringLiteral("9ZZDEMO00AUR00001"));
    EXPECT_FALSE(QDir(pasta.filePath(QStringLiteral("9ZZDEMO00AUR00001"))).exists());
    dialogos.Answer(mrYes);
    funcoes->AbrePastaAnexos(1, 1, QStringLiteral("9ZZDEMO00AUR00001"));
    EXPECT_TRUE(QDir(pasta.filePath(QStringLiteral("9ZZDEMO00AUR00001"))).exists());
    dialogos.Answer(mrYes);
    // This folder is named by company, branch and number together, 1-1-3001, where the attachment
    // folder takes the given text alone.
    funcoes->AbrePastaDocVinculados(1, 1, QStringLiteral("3001"));
    EXPECT_TRUE(QDir(pasta.filePath(QStringLiteral("1-1-3001"))).exists());
}

TEST_F(ImagensTest, LinkGoesToTheBrowserAsOneArgument) {
    const QString navegador = pasta.filePath(QStringLiteral("navegador.sh"));
    const QString saida = pasta.filePath(QStringLiteral("args.txt"));
    // The script writes how many arguments it got and the first of them. QString::arg replaces %1
    // and leaves the %s of printf alone.
    Grava(navegador, QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '%1'\n").arg(saida).toUtf8());
    QFile(navegador).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The link holds a space and a semicolon, which a shell would split into a second command
    // creating "invadido". The output file is read right after the call, so the call has to wait
    // for the program to end.
    EXPECT_TRUE(funcoes->VisualizaLink(navegador, QStringLiteral("http://x/?a=1; touch ") + pasta.filePath("invadido")));
    EXPECT_EQ(Le(saida), (QStringLiteral("1|http://x/?a=1; touch ") + pasta.filePath("invadido")).toUtf8());
    EXPECT_FALSE(QFile::exists(pasta.filePath(QStringLiteral("invadido"))));
    EXPECT_FALSE(funcoes->VisualizaLink(pasta.filePath(QStringLiteral("nao-existe")), QStringLiteral("http://x")));
}

TEST_F(ImagensTest, OracleClientLanguageIsCorrected) {
    // The variable belongs to the whole process, so its value is kept to be restored at the end.
    const QByteArray antes = qgetenv("NLS_LANG");
    qputenv("NLS_LANG", "brazilian portuguese_brazil.we8iso8859p1");
    funcoes->VerificaNLSLang();
    // Language and territory are replaced, while the character set after the dot is kept, in upper
    // case.
    EXPECT_EQ(qgetenv("NLS_LANG"), QByteArray("AMERICAN_AMERICA.WE8ISO8859P1"));
    EXPECT_TRUE(dialogos.Last().Message.Text.contains(QStringLiteral("Como está : BRAZILIAN PORTUGUESE_BRAZIL.")));
    // The count must not move any more: the second call finds a corrected value, and the third
    // runs on another database, where even "X" is left alone.
    const auto mostrados = dialogos.Shown().size();
    funcoes->VerificaNLSLang();
    Aplicacao->BancoDados = QStringLiteral("SQLSERVER");
    qputenv("NLS_LANG", "X");
    funcoes->VerificaNLSLang();
    EXPECT_EQ(dialogos.Shown().size(), mostrados);
    EXPECT_EQ(qgetenv("NLS_LANG"), QByteArray("X"));
    Aplicacao->BancoDados = QStringLiteral("ORACLE");
    // A null array means the variable was not set at all, which differs from an empty value, so it
    // is removed again and not set to "".
    if (antes.isNull()) {
        qunsetenv("NLS_LANG");
    } else {
        qputenv("NLS_LANG", antes);
    }
}

TEST_F(ImagensTest, Md5CodeFallsBackToSaoPaulo) {
    Executa(QStringLiteral("insert into GER_DADOS_PAF_ECF (UF, CODIGO_MD5) values ('SP', 'abc123')"));
    // MG has no row yet, so the code of SP is used; once MG has its own, that one wins.
    Aplicacao->UFRevenda = QStringLiteral("MG");
    EXPECT_EQ(funcoes->RetornaCodigoMD5(), QStringLiteral("abc123"));
    Executa(QStringLiteral("insert into GER_DADOS_PAF_ECF (UF, CODIGO_MD5) values ('MG', 'def456')"));
    EXPECT_EQ(funcoes->RetornaCodigoMD5(), QStringLiteral("def456"));
}

TEST_F(ImagensTest, PeriodBetweenTwoMoments) {
    struct Caso {
        double dias;
        const char* periodo;
        const char* quantidade;
        double fim;
    };
    const TDateTime inicio = EncodeDate(2026, 1, 10);
    // Only whole units count, and the end is the start plus those units. For 45 days from 10
    // January, one month fits, giving 10 February, 31 days on; 10.5 days give 10; a quarter of a
    // day gives 6 hours.
    for (const Caso& caso : {Caso{1, "D", "1", 1}, Caso{45, "M", "1", 31}, Caso{10.5, "D", "10", 10},
                             Caso{0.25, "H", "6", 0.25}}) {
        QString periodo;
        QString quantidade;
        TDateTime fim = 0;
        TdmFuncoesGerais::CalculaTempo(inicio, inicio + caso.dias, true, periodo, quantidade, fim);
        EXPECT_EQ(periodo, QString::fromLatin1(caso.periodo)) << caso.dias;
        EXPECT_EQ(quantidade, QString::fromLatin1(caso.quantidade)) << caso.dias;
        EXPECT_NEAR(fim, inicio + caso.fim, 1e-9) << caso.dias;
    }
}

TEST_F(ImagensTest, DanfeSettingsComeFromTheServer) {
    // The starting values differ from the expected ones, so the checks show that the call
    // overwrites both.
    TTipoIntegracaoNFe tipo = tiKelbVorn;
    QString logotipo;
    QString marca = QStringLiteral("x");
    funcoes->CriaImprimeDanfe(1, 1, QString(), tipo, logotipo, marca, false);
    EXPECT_EQ(tipo, tiQuelta);
    EXPECT_TRUE(marca.isEmpty());
}

}  // namespace
