#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>

#include "ServicosNfeNoBanco.h"
#include "modules/general/nfe/udmFuncoesGeraisServerDFe.h"

namespace {

// Needs QUELTA_SOURCE_DIR in the environment. A file that can't be opened gives an empty array
// rather than a failure, so a wrong path shows up later, as missing rows or a failed contains().
QByteArray Amostra(const QString& nome) {
    QFile arquivo(QProcessEnvironment::systemEnvironment().value("QUELTA_SOURCE_DIR") + "/samples/" + nome);
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

// A carrier's CT-e 3.00 for the freight of a supplier's NF-e to the demo branch, taker its addressee.
QByteArray FreteParaRevenda() {
    QFile arquivo(QProcessEnvironment::systemEnvironment().value("QUELTA_SOURCE_DIR") +
                  "/tests/modules/general/nfe/fixtures/cte300-frete-para-revenda.xml");
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}
// The key repeats what the row must show: after 35 and 2612 come the issuer 11222333000181, model
// 57, series 001 and number 000000777.
const QString kChaveCTe = "35261211222333000181570010000007771102030408";

// A supplier's authorised NF-e 4.00 (issuer 45216309000151).
const QString kChaveFornecedor = "35250745216309000151550010001158901662034185";
// Holds series 001 and number 000000055. The summary XML has no field for either, so the 55 and 1
// expected in the row can come only from this key.
const QString kChaveResumo = "35261211222333000181550010000000551000000558";
// Key of the 3.10 sample. It keeps the original issuer 52817364000162 even where a test rewrites
// the CNPJ inside the emit group.
const QString kChaveIrma = "35170352817364000162550010000318621407182633";

// Builds the short form of an NF-e. The CNPJ is given apart from the key and need not match the
// issuer inside it, which lets a test present one key as coming from different issuers.
QByteArray Resumo(const QString& chave, const QString& cnpj) {
    return ("<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" + chave + "</chNFe><CNPJ>" +
            cnpj + "</CNPJ><xNome>Fornecedor Resumido</xNome><IE>123</IE><dhEmi>2026-12-01T08:30:00-03:00</dhEmi>"
            "<tpNF>1</tpNF><vNF>1234.50</vNF><digVal>x</digVal><dhRecbto>2026-12-01T08:31:00-03:00</dhRecbto>"
            "<nProt>1</nProt><cSitNFe>1</cSitNFe></resNFe>")
        .toUtf8();
}

// Adds to the database fixture the two steps the tests repeat: running an NF-e download for
// company 1 and reading a counter. The NSU argument decides the start: 0 asks from the stored
// counter, another value asks from that NSU and leaves the counter's place alone.
class Download : public ServicosNfeNoBanco {
protected:
    bool Baixa(int revenda, int nsu, QString& status, QString& motivo) {
        return NfeServer::DistribuicaoDFe(1, revenda, nsu, nullptr, status, motivo, "");
    }
    // Returns a list so that a missing row, an empty list, can be told from a counter standing at
    // 0, which is {"0"}.
    QStringList Contador(int revenda, const QString& tabela = "FAT_NFE_DOWNLOAD") {
        return Linhas(QString("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and REVENDA = %1 and "
                              "NUMERADOR = 'ULTIMO_NSU' and TABELA = '%2'")
                          .arg(revenda)
                          .arg(tabela));
    }
};

}  // namespace

TEST_F(Download, RegistersTheStandInsDocumentsAndMovesTheNsuCounter) {
    // The NSUs have gaps, and the last document is an event that makes no row; the counter must
    // still end at 120, the highest NSU received, not at 105.
    Autoridade().DocumentosNFe = {{101, "resNFe_v1.01.xsd", Resumo(kChaveResumo, "11222333000181")},
                                  {105, "procNFe_v4.00.xsd", Amostra("nfe400-horizonte-duplicatas-volumes.xml")},
                                  {120, "resEvento_v1.01.xsd", "<resEvento/>"}};
    QString status, motivo;
    ASSERT_TRUE(Baixa(1, 0, status, motivo));
    EXPECT_EQ(status, "138");
    EXPECT_EQ(motivo, "Documento localizado");
    EXPECT_EQ(Contador(1), QStringList{"120"});
    // Linhas joins the columns with a bar and writes a null as <null>. NFE_DOWNLOAD tells the two
    // kinds apart: null while only the summary is known, S once the full document has come.
    EXPECT_EQ(Linhas("select CHAVE_NFE, NRO_DOCUMENTO, SERIE_DOCUMENTO, STATUS_DOCTO, CNPJ_EMITENTE, RAZAO_SOCIAL, NSU, "
                     "NFE_DOWNLOAD from FAT_NFE_DOWNLOAD where EMPRESA = 1 and REVENDA = 1 order by NSU"),
              QStringList({kChaveResumo + "|55|1|1|11222333000181|Fornecedor Resumido|101|<null>",
                           kChaveFornecedor + "|115890|1|1|45216309000151|" +
                               Linhas("select RAZAO_SOCIAL from FAT_NFE_DOWNLOAD where NSU = 105").value(0) + "|105|S"}));
    EXPECT_EQ(Linhas("select VAL_DOCUMENTO from FAT_NFE_DOWNLOAD where NSU = 101"), QStringList{"1234.5"});
    // Just the full document is kept here; the summary has no XML worth storing as an invoice.
    EXPECT_EQ(Linhas("select CHAVE_NFE, CNPJ_EMISSOR, CNPJ_DESTINATARIO from FAT_XMLNFE_RECEBIDO"),
              QStringList{kChaveFornecedor + "|45216309000151|41552908000276"});
    EXPECT_TRUE(Linhas("select XML_NOTA from FAT_XMLNFE_RECEBIDO").value(0).contains("<nfeProc"));
    // The NSU is sent padded with zeros to 15 digits.
    EXPECT_TRUE(Autoridade().Pedidos().at(0).Corpo.contains("<CNPJ>41552908000276</CNPJ><distNSU><ultNSU>000000000000000"));

    // Asked again from an older NSU: rows only get their NSU rewritten, the counter stays.
    ASSERT_TRUE(Baixa(1, 50, status, motivo));
    // Documents 101 to 120 came a second time, found by their keys: still two rows and one XML,
    // and starting from 50 did not pull the counter back.
    EXPECT_EQ(Contador(1), QStringList{"120"});
    EXPECT_EQ(Linhas("select count(*) from FAT_NFE_DOWNLOAD"), QStringList{"2"});
    EXPECT_EQ(Linhas("select count(*) from FAT_XMLNFE_RECEBIDO"), QStringList{"1"});
    EXPECT_TRUE(Autoridade().Pedidos().at(1).Corpo.contains("<ultNSU>000000000000050</ultNSU>"));

    // Nothing new: the tables and the counter stay.
    ASSERT_TRUE(Baixa(1, 0, status, motivo));
    EXPECT_EQ(status, "137");
    EXPECT_EQ(Contador(1), QStringList{"120"});
}

// Another workstation's download makes the branch's counter row between this one's read and its
// insert: that row stands, and the download asks from its NSU.
TEST_F(Download, AnotherWorkstationsFirstCounterRowStands) {
    Autoridade().DocumentosNFe = {{60, "resEvento_v1.01.xsd", "<resEvento/>"}};
    Aplicacao->Revenda = 2;
    bool criada = false;
    // The hook sees the SQL text as the download issues it, which is how the rival row gets in at
    // the right moment. criada turns true before Executa, so the hook inserts once even if its own
    // statement is traced.
    dmConexao->SQLConnection->OnTrace = [&](const QString& sql) {
        if (!criada && sql.startsWith("INSERT INTO GER_NUMERADOR")) {
            criada = true;
            Executa(
                "insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) "
                "values (1, 2, 'ULTIMO_NSU', 'FAT_NFE_DOWNLOAD', 40)");
        }
    };
    QString status, motivo;
    ASSERT_TRUE(Baixa(2, 0, status, motivo)) << motivo.toStdString();
    EXPECT_TRUE(criada);
    EXPECT_TRUE(Autoridade().Pedidos().at(0).Corpo.contains("<ultNSU>000000000000040</ultNSU>"));
    // The counter moves from the other workstation's 40 to 60; had the download kept its own start
    // of 0, the request above would have asked from 0.
    EXPECT_EQ(Contador(2), QStringList{"60"});
}

TEST_F(Download, ASecondBranchGetsItsOwnRowsAndCounterButSharesTheXml) {
    Autoridade().DocumentosNFe = {{7, "procNFe_v4.00.xsd", Amostra("nfe400-horizonte-duplicatas-volumes.xml")}};
    QString status, motivo;
    ASSERT_TRUE(Baixa(1, 0, status, motivo));
    // Empty means that branch 2 has no counter row yet; its first download has to create it.
    EXPECT_TRUE(Contador(2).isEmpty());
    Aplicacao->Revenda = 2;
    ASSERT_TRUE(Baixa(2, 0, status, motivo));
    EXPECT_EQ(Contador(2), QStringList{"7"}) << "created at 0, then moved";
    EXPECT_EQ(Linhas("select REVENDA from FAT_NFE_DOWNLOAD order by REVENDA"), QStringList({"1", "2"}));
    // Rows are kept for each branch, but the XML is stored once for its key, so the second
    // download finds it already there.
    EXPECT_EQ(Linhas("select count(*) from FAT_XMLNFE_RECEBIDO"), QStringList{"1"});
}

// Another branch's counter and switch, the logged-in branch's request and rows.
TEST_F(Download, ArgumentsChooseTheCounterAndSwitchButRowsStayWithTheLoggedInBranch) {
    // The issuer shares the root 41552908 with the logged-in branch, and such documents are
    // skipped unless the switch is on. The row expected below therefore proves that branch 2's
    // switch was the one read.
    Autoridade().DocumentosNFe = {{9, "resNFe_v1.01.xsd", Resumo(kChaveResumo, "41552908000357")}};
    Executa("update GER_REVENDA set DOWNLOAD_RAIZ_CNPJ = 'S' where EMPRESA = 1 and REVENDA = 2");
    QString status, motivo;
    ASSERT_TRUE(Baixa(2, 0, status, motivo));
    EXPECT_EQ(Contador(2), QStringList{"9"});
    EXPECT_EQ(Contador(1), QStringList{"0"}) << "the logged-in branch's counter stays";
    EXPECT_EQ(Linhas("select REVENDA, CHAVE_NFE from FAT_NFE_DOWNLOAD"), QStringList{"1|" + kChaveResumo});
    EXPECT_TRUE(Autoridade().Pedidos().at(0).Corpo.contains("<CNPJ>41552908000276</CNPJ>"));
}

TEST_F(Download, DocumentsOfTheCompanysOwnBranchesFollowTheRootSwitch) {
    QByteArray propria = Amostra("nfe310-cordilheira-regime-normal-4-itens.xml");
    // The match includes the line break and indentation of the sample; if that layout changes
    // nothing is replaced, which the assertion after it catches.
    propria.replace("<emit>\n        <CNPJ>52817364000162</CNPJ>", "<emit>\n        <CNPJ>41552908000357</CNPJ>");
    ASSERT_TRUE(propria.contains("41552908000357"));
    Autoridade().DocumentosNFe = {{11, "procNFe_v3.10.xsd", propria},
                                  {12, "resNFe_v1.01.xsd", Resumo(kChaveResumo, "41552908000357")}};
    QString status, motivo;
    ASSERT_TRUE(Baixa(1, 0, status, motivo));
    EXPECT_EQ(Linhas("select count(*) from FAT_NFE_DOWNLOAD"), QStringList{"0"});
    // Skipped documents still move the counter. Otherwise the next download would fetch them
    // again.
    EXPECT_EQ(Contador(1), QStringList{"12"});
    Executa("update GER_REVENDA set DOWNLOAD_RAIZ_CNPJ = 'S' where EMPRESA = 1 and REVENDA = 1");
    // Asked from 10 because the counter already stands at 12: with 0 the two skipped documents
    // would not be offered again.
    ASSERT_TRUE(Baixa(1, 10, status, motivo));
    EXPECT_EQ(Linhas("select CHAVE_NFE from FAT_NFE_DOWNLOAD order by NSU"),
              QStringList({kChaveIrma, kChaveResumo}));
}

TEST_F(Download, SummaryThenFullDocumentCompletesTheRow) {
    Autoridade().DocumentosNFe = {{3, "resNFe_v1.01.xsd", Resumo(kChaveFornecedor, "45216309000151")}};
    QString status, motivo;
    ASSERT_TRUE(Baixa(1, 0, status, motivo));
    EXPECT_EQ(Linhas("select NFE_DOWNLOAD from FAT_NFE_DOWNLOAD"), QStringList{"<null>"});
    // The counter stands at 3, so the next call brings just this document, with the same key as
    // the summary. It must update the existing row, whose NSU goes from 3 to 4.
    Autoridade().DocumentosNFe.push_back({4, "procNFe_v4.00.xsd", Amostra("nfe400-horizonte-duplicatas-volumes.xml")});
    ASSERT_TRUE(Baixa(1, 0, status, motivo));
    EXPECT_EQ(Linhas("select NSU, NFE_DOWNLOAD from FAT_NFE_DOWNLOAD"), QStringList{"4|S"});
    EXPECT_EQ(Linhas("select count(*) from FAT_XMLNFE_RECEBIDO"), QStringList{"1"});
}

// A file at the old fixed name in the working folder injects nothing; only a named file stands in.
TEST_F(Download, CteTestFilesAreReadOnlyWhenASettingNamesThem) {
    // On Linux the colon and backslashes are ordinary characters, so this is one file with an odd
    // name inside the working folder, not a path to another place.
    const QString antigo = QDir::current().filePath("c:\\temp\\XmlRetornoParaTeste.xml");
    QFile injetado(antigo);
    ASSERT_TRUE(injetado.open(QIODevice::WriteOnly));
    injetado.write("<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/cte\"><cStat>138</cStat></retDistDFeInt>");
    injetado.close();
    QString status, motivo;
    ASSERT_TRUE(NfeServer::DistribuicaoCTe(1, 1, 0, nullptr, status, motivo, ""));
    EXPECT_EQ(status, "137");
    EXPECT_EQ(Autoridade().Pedidos().size(), 1u);

    NfeServer::ArquivosTesteCTe().Retorno = antigo;
    ASSERT_TRUE(NfeServer::DistribuicaoCTe(1, 1, 0, nullptr, status, motivo, ""));
    // The setting outlives the call, so it is cleared, and the file removed, before the checks; a
    // later CT-e download would otherwise read the file instead of asking the authority.
    NfeServer::ArquivosTesteCTe().Retorno.clear();
    QFile::remove(antigo);
    EXPECT_EQ(status, "TESTE");
    EXPECT_EQ(motivo, "Leitura de arquivo para testes realizada a partir do [" + antigo + "]");
    // Still the one request from the first call: reading the named file replaces the request
    // altogether.
    EXPECT_EQ(Autoridade().Pedidos().size(), 1u);
}

TEST_F(Download, CteOfTheBranchsFreightIsRegisteredWithItsWholeDocument) {
    const QByteArray frete = FreteParaRevenda();
    // Guards the fixture: it fails if the file could not be read, and confirms that the taker is
    // code 3, the addressee, which here is the branch.
    ASSERT_TRUE(frete.contains("<toma>3</toma>"));
    // The event at 32 makes no row but carries the CT-e counter past 31.
    Autoridade().DocumentosCTe = {{31, "procCTe_v3.00.xsd", frete}, {32, "procEventoCTe_v3.00.xsd", "<procEventoCTe/>"}};
    QString status, motivo;
    ASSERT_TRUE(NfeServer::DistribuicaoCTe(1, 1, 0, nullptr, status, motivo, ""));
    EXPECT_EQ(status, "138");
    EXPECT_EQ(Contador(1, "FAT_CTE_DOWNLOAD"), QStringList{"32"});
    EXPECT_EQ(Contador(1), QStringList{"0"}) << "the NF-e counter is another one";
    // CT-e rows share the table with NF-e ones and are told apart by the model column, 57 here.
    EXPECT_EQ(Linhas("select CHAVE_NFE, NRO_DOCUMENTO, SERIE_DOCUMENTO, VAL_DOCUMENTO, STATUS_DOCTO, "
                     "COD_MODELO_NF_USOFISCAL, CNPJ_EMITENTE, IE_EMITENTE, RAZAO_SOCIAL, NSU, NFE_DOWNLOAD "
                     "from FAT_NFE_DOWNLOAD where EMPRESA = 1 and REVENDA = 1"),
              QStringList{kChaveCTe + "|777|1|1234.56|1|57|11222333000181|111222333444|Transportes Paulista Ltda|31|S"});
    // The emission moment as written; the received-document row keeps its date only.
    const auto momento = [&](const QString& sql) {
        return FormatDateTime("dd/mm/yyyy hh:nn:ss", Linhas(sql).value(0).toDouble());
    };
    EXPECT_EQ(momento("select DT_EMISSAO from FAT_NFE_DOWNLOAD"), "03/12/2026 14:05:00");
    EXPECT_EQ(momento("select DTA_EMISSAO from FAT_XMLNFE_RECEBIDO"), "03/12/2026 00:00:00");
    EXPECT_EQ(Linhas("select CHAVE_NFE, CNPJ_EMISSOR, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, CNPJ_DESTINATARIO, "
                     "VAL_NOTA from FAT_XMLNFE_RECEBIDO"),
              QStringList{kChaveCTe + "|11222333000181|777|1|41552908000276|1234.56"});
    // The stored text must start at the outer cteProc element, since the protocol lies outside the
    // CT-e proper and would be lost if just the inner document were kept.
    const QString xml = Linhas("select XML_NOTA from FAT_XMLNFE_RECEBIDO").value(0);
    EXPECT_TRUE(xml.startsWith("<cteProc")) << xml.left(80).toStdString();
    EXPECT_TRUE(xml.contains("<nProt>135260000777001</nProt>"));

    // Downloaded again from an older NSU: the row only gets its NSU back, no second XML row.
    ASSERT_TRUE(NfeServer::DistribuicaoCTe(1, 1, 5, nullptr, status, motivo, ""));
    EXPECT_EQ(Linhas("select count(*) from FAT_NFE_DOWNLOAD"), QStringList{"1"});
    EXPECT_EQ(Linhas("select count(*) from FAT_XMLNFE_RECEBIDO"), QStringList{"1"});
    EXPECT_EQ(Contador(1, "FAT_CTE_DOWNLOAD"), QStringList{"32"});
}

// The taker decides: a third party (toma4) registers only when it is the branch, or shares its root
// with the switch on.
TEST_F(Download, CteOfAThirdPartyTakerFollowsItsCnpjAndTheRootSwitch) {
    // Swaps the fixture's toma3 group for a toma4 with its own CNPJ. The text matched includes the
    // indentation, so an untouched fixture would still name the addressee; the assertion below
    // checks that the swap happened.
    const auto terceiro = [](const QByteArray& cnpj) {
        QByteArray xml = FreteParaRevenda();
        xml.replace("<toma3>\n          <toma>3</toma>\n        </toma3>",
                    "<toma4><toma>4</toma><CNPJ>" + cnpj + "</CNPJ><xNome>Terceiro</xNome><enderToma><xLgr>R</xLgr>"
                    "<nro>1</nro><xBairro>B</xBairro><cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF>"
                    "</enderToma></toma4>");
        return xml;
    };
    ASSERT_TRUE(terceiro("1").contains("<toma4>"));
    QByteArray outraChave = terceiro("41552908000357");
    // Changes the document number from 777 to 778 within the first 40 digits of the key and keeps
    // the last four. Without it both documents would have one key and could not be told apart in
    // the tables.
    outraChave.replace(kChaveCTe.toLatin1().left(40), "3526121122233300018157001000000778110203");
    Autoridade().DocumentosCTe = {{1, "procCTe_v3.00.xsd", terceiro("99888777000166")},
                                  {2, "procCTe_v3.00.xsd", outraChave}};
    QString status, motivo;
    ASSERT_TRUE(NfeServer::DistribuicaoCTe(1, 1, 0, nullptr, status, motivo, ""));
    EXPECT_EQ(Linhas("select count(*) from FAT_NFE_DOWNLOAD"), QStringList{"0"});
    // Neither taker is the branch and the switch is off, so both are passed over, yet the counter
    // has gone beyond them.
    EXPECT_EQ(Contador(1, "FAT_CTE_DOWNLOAD"), QStringList{"2"});
    Executa("update GER_REVENDA set DOWNLOAD_RAIZ_CNPJ = 'S' where EMPRESA = 1 and REVENDA = 1");
    // Asking from 1 brings back document 2, whose taker shares the root 41552908; from the
    // counter, nothing would come.
    ASSERT_TRUE(NfeServer::DistribuicaoCTe(1, 1, 1, nullptr, status, motivo, ""));
    EXPECT_EQ(Linhas("select NSU from FAT_NFE_DOWNLOAD"), QStringList{"2"}) << "only the other establishment's";
    EXPECT_EQ(Linhas("select CNPJ_DESTINATARIO from FAT_XMLNFE_RECEBIDO"), QStringList{"41552908000357"});
}

// The comma counts as a thousands separator and is dropped, so 1,234.56 reads as 1234.56. Text
// that is no number gives 0 and raises no error, so a caller can't tell it from a true zero.
TEST(ConverteValorXML, ReadsTheAuthoritysDecimalPoint) {
    EXPECT_DOUBLE_EQ(NfeServer::ConverteValorXML("1234.56"), 1234.56);
    EXPECT_DOUBLE_EQ(NfeServer::ConverteValorXML("1,234.56"), 1234.56);
    EXPECT_DOUBLE_EQ(NfeServer::ConverteValorXML("abc"), 0);
    // The clock expected is the 08:30 written in the text, ahead of its -03:00 offset.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", NfeServer::DataEmissaoResumo("2026-12-01T08:30:00-03:00")),
              "01/12/2026 08:30:00");
}
