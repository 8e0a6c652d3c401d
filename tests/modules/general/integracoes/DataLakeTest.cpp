/*
 * Runs the data-lake senders against the demo database and an HTTP server on the loopback
 * interface, then checks the form that arrived, the sent marks left in the tables and the text of
 * the log file. Tests prepare rows with SQL, call a sender and then wait through Recebidos,
 * because posts run on threads of their own and nothing can be judged before they end. The
 * server's handler and the test share the list of forms under a mutex. Tests on sales start from
 * one invoice that a second fixture adds, and change its rows to steer which lines are sent.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <mutex>

#include "core/context/uAplicacao.h"
#include "core/net/uDataLakeEnvio.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/datalake/udmFuncoesGeraisServerDataLake.h"
#include "platform/libs/SiblingLibrary.h"
#include "support/ConexaoDeTeste.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrintQString.h"

namespace {

// One form as the endpoint received it: its fields in order, decoded.
struct Formulario {
    // Keeps the order of arrival and any repeated name; the map beside it sorts by name and holds
    // just the last value.
    QStringList Nomes;
    QMap<QString, QString> Valores;
    // Parses the field anew on each call. A missing field, or text that is no JSON array, gives an
    // empty array instead of an error, so checks on its records then fail on empty values.
    QJsonArray Corpo() const { return QJsonDocument::fromJson(Valores.value("bodyJson").toUtf8()).array(); }
};

// Cuts at "&" and "=" before decoding, so an encoded %26 or %3D inside a value cannot split it.
// Nothing is refused: an empty body still gives one field with an empty name.
Formulario LeFormulario(const std::string& corpo) {
    Formulario f;
    for (const QString& par : QString::fromStdString(corpo).split('&')) {
        const QString nome = QUrl::fromPercentEncoding(par.section('=', 0, 0).toUtf8());
        f.Nomes << nome;
        // Plus signs become spaces before the percent decoding. The other way round, a real plus
        // sent as %2B would be lost, and the phone "+551933224455" checked below would arrive with
        // a space in front. Taking all sections from the first "=" on keeps later "=" signs in the
        // value.
        f.Valores[nome] = QUrl::fromPercentEncoding(par.section('=', 1).replace('+', ' ').toUtf8());
    }
    return f;
}

// The demo database with a loopback data-lake endpoint that keeps every form it gets.
class DataLakeNoBanco : public ConexaoDeTeste {
protected:
    DataLakeNoBanco() : ConexaoDeTeste(true) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Aplicacao->CNPJ = "41552908000276";
        Aplicacao->NomeFantasia = "Serra Azul Campinas";
        Aplicacao->RazaoSocial = "Serra Azul Veiculos e Pecas Ltda";
        Aplicacao->LoginUsuario = "DEMO";
        // Runs on a thread of the HTTP server. It reads status and resposta at each request, so a
        // test may change the answer between posts, but only once the earlier post has ended.
        endpoint.Server().Post("/datalake/restregistra.php", [this](const httplib::Request& q, httplib::Response& r) {
            const std::lock_guard<std::mutex> guarda(trava);
            formularios.push_back(LeFormulario(q.body));
            r.status = status;
            r.set_content(resposta, "application/json");
        });
        endpoint.Start();
        // The call gives a reference to settings that outlive the test, so a copy is taken before
        // the address is changed. Swapping these two lines would save the test's own address.
        configuracao = ConfiguracaoDataLake();
        ConfiguracaoDataLake().EnderecoRegistro = endpoint.BaseUrl() + "/datalake/restregistra.php";
        // Created last, when the database is open and the address already points to the loopback
        // server.
        servidor = std::make_unique<TdmFuncoesGeraisServer>();
    }
    // Undoes SetUp backwards: the sender goes while the settings and the database still stand, and
    // the base class ends last. Without the restored settings, later code in the same process
    // would post to a server that is gone.
    void TearDown() override {
        servidor.reset();
        ConfiguracaoDataLake() = configuracao;
        ConexaoDeTeste::TearDown();
    }
    // The reference belongs to servidor and ends with it in TearDown.
    TDataLakeServer& DataLake() { return servidor->DataLake(); }
    // Every form received once the posts started so far have ended.
    std::vector<Formulario> Recebidos() {
        // Must come before the lock is taken: the handler needs the same mutex to finish a post,
        // so waiting while holding it would never end.
        DataLake().AguardaEnvios();
        const std::lock_guard<std::mutex> guarda(trava);
        // Gives a copy made under the lock, so a test can keep or reorder it. The list grows over
        // the whole test, and indexes count from SetUp, not from the last call.
        return formularios;
    }
    // The file's presence is the switch: opening it for writing creates it, and it stays empty.
    // Call this before the send that should be logged. A failed ASSERT_TRUE here leaves just this
    // helper, not the test that called it.
    void LigaLog() {
        QFile cfg(QDir(banco.Folder()).filePath("VornDmsDlkNfe.cfg"));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    }
    // The name carries the day, as in VornDmsDlkNfe_20260302.log, so a run across midnight would
    // look for another file. A missing file reads as empty text, which the test without the switch
    // relies on.
    QString Log() {
        QFile log(QDir(banco.Folder()).filePath("VornDmsDlkNfe_" + FormatDateTime("yyyymmdd", Now()) + ".log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    LoopbackHttpServer endpoint;
    // Guards formularios, which the server's thread fills and the test reads.
    std::mutex trava;
    std::vector<Formulario> formularios;
    int status = 200;
    std::string resposta = R"({"ok":true})";
    TConfiguracaoDataLake configuracao;
    std::unique_ptr<TdmFuncoesGeraisServer> servidor;
};

TEST_F(DataLakeNoBanco, StoresPostTheDemoBranchAsAFormAndMarkItSent) {
    // Two traps in one row: quotes that would break a JSON text joined without escaping, and a
    // postcode written as a number, 1310100, whose leading zero must be put back to give the
    // "01310100" expected below.
    Executa("update GER_REVENDA set COD_CNAE_FISCAL = '4511101', ENDERECO = 'Av. \"Brasil\"', CEP = 1310100 "
            "where EMPRESA = 1 and REVENDA = 1");
    LigaLog();
    DataLake().EnviaStoresDataLake(1, 1);
    const auto recebidos = Recebidos();
    ASSERT_EQ(recebidos.size(), 1u);
    const Formulario& f = recebidos.at(0);
    // Compares the order of the fields as well as their names.
    EXPECT_EQ(f.Nomes, QStringList({"operacao", "company", "razao", "versao", "CNPJ", "referenceDate", "dateTime",
                                    "bodyJson"}))
        << "no municipality and no composite: those fields are left out";
    EXPECT_EQ(f.Valores["operacao"], "stores");
    EXPECT_EQ(f.Valores["CNPJ"], "41552908000276");
    EXPECT_EQ(f.Valores["referenceDate"], FormatDateTime("yyyy-mm-dd", Now()));
    const QJsonObject loja = f.Corpo().at(0).toObject();
    // Pins the size of the record: a key added or dropped fails here even when no check below
    // names it.
    EXPECT_EQ(loja.keys().size(), 11) << (f.Valores["bodyJson"]).toStdString();
    EXPECT_EQ(loja["cnae"].toArray().at(0).toString(), "4511101");
    // The expected street starts with a space that the row does not have; the check holds the text
    // exactly as it is sent.
    EXPECT_EQ(loja["addresses"].toArray().at(0).toObject()["street"].toString(), " Av. \"Brasil\"")
        << "a quote in a value is escaped, so the body stays JSON";
    EXPECT_EQ(loja["addresses"].toArray().at(0).toObject()["zipcode"].toString(), "01310100");
    EXPECT_EQ(loja["domain"].toString(), "serraazul");
    // The mark is set for the branch that was sent and no other: branch 2 stays null, which lets
    // the next call still send it.
    EXPECT_EQ(Linhas("select REVENDA, ENVIADO_DATALAKE from GER_REVENDA where EMPRESA = 1 order by REVENDA"),
              QStringList({"1|S", "2|<null>"}));
    EXPECT_TRUE(Log().contains("]-> Empresa: [Serra Azul Campinas]")) << (Log()).toStdString();
    EXPECT_TRUE(Log().contains("Retorno: {\"ok\":true}"));

    // Branch 2 has no customer of its own: its settings are still its own, not branch 1's.
    DataLake().EnviaStoresDataLake(1, 2);
    // Two forms in total, the first still being that of branch 1, so the new one is at index 1.
    ASSERT_EQ(Recebidos().size(), 2u);
    EXPECT_EQ(Recebidos().at(1).Valores["CNPJ"], "41552908000357");
    EXPECT_EQ(Recebidos().at(1).Valores["company"], "Serra Azul Jundiai");

    // Every branch sent: nothing is posted and nothing logged.
    const QString antes = Log();
    // The two calls above marked both branches, so this call with branch 0 finds none left.
    // Comparing the whole log with its earlier text would also catch a block of start and end
    // lines written for no post.
    DataLake().EnviaStoresDataLake(1, 0);
    EXPECT_EQ(Recebidos().size(), 2u);
    EXPECT_EQ(Log(), antes);
}

// The municipality is reached in steps: branch 2 to customer 501, the customer's delivery postcode
// to the FAT_CEP row, and that row to 3525904. The postcode is text in the first table and a
// number in the second, so the two must still match.
TEST_F(DataLakeNoBanco, ATestBranchIsSentAsDemonstracaoWithItsMunicipality) {
    Executa("update GER_REVENDA set NOME_FANTASIA = 'Loja de teste', CLIENTE = 501 where EMPRESA = 1 and REVENDA = 2");
    Executa("update FAT_CLIENTE set CEP_ENTREGA = '13201000' where CLIENTE = 501");
    Executa("insert into FAT_CEP (CEP, COD_MUNICIPIO) values (13201000, 3525904)");
    LigaLog();
    DataLake().EnviaStoresDataLake(1, 2);
    const Formulario f = Recebidos().at(0);
    EXPECT_EQ(f.Valores["company"], "Demonstracao");
    EXPECT_EQ(f.Valores["ibge"], "3525904");
    // The field takes position 3, where versao stands in a form without a municipality; versao and
    // the fields after it move down by one.
    EXPECT_EQ(f.Nomes.at(3), "ibge");
    EXPECT_TRUE(Log().contains("Empresa: [Demonstracao]"));
}

TEST_F(DataLakeNoBanco, ErrorStatusesAreLoggedWithTheirBodyOrStatusLine) {
    LigaLog();
    status = 422;
    resposta = R"({"erro":"cnpj"})";
    DataLake().EnviaStoresDataLake(1, 1);
    // Called for its wait alone. The log must be complete before it is read, and status and
    // resposta must not change while the first post may still be using them.
    Recebidos();
    EXPECT_TRUE(Log().contains(R"(Erro ao enviar Vorn DLK: [{"erro":"cnpj"}])")) << (Log()).toStdString();
    status = 500;
    // With an empty body there is no text to show, so the log falls back to the status line of the
    // answer.
    resposta.clear();
    DataLake().EnviaStoresDataLake(1, 2);
    Recebidos();
    EXPECT_TRUE(Log().contains("Erro ao enviar Vorn DLK: [HTTP/1.1 500 Internal Server Error]")) << (Log()).toStdString();
    // Two failed posts give two end lines: an error still closes its block in the log.
    EXPECT_EQ(Log().count("===== Fim Envio Vorn DLK ====="), 2);
}

// A post that finds no server says so in the log before its end lines.
TEST_F(DataLakeNoBanco, APostThatCannotConnectIsLogged) {
    LigaLog();
    // Port 1 on the loopback address is taken to have no listener, so the connection is refused.
    // The address is changed after SetUp, yet the sender still has to use it; TearDown puts the
    // old one back.
    ConfiguracaoDataLake().EnderecoRegistro = "http://127.0.0.1:1/datalake/restregistra.php";
    DataLake().EnviaStoresDataLake(1, 1);
    EXPECT_TRUE(Recebidos().empty());
    const QString log = Log();
    const qsizetype erro = log.indexOf("Erro ao enviar Vorn DLK: [");
    // Stops here when the text is missing: indexOf then gives -1, and the two checks below would
    // judge the wrong part of the log.
    ASSERT_GE(erro, 0) << log.toStdString();
    // Empty brackets would mean the failure was noted without its reason, which a missing answer
    // makes easy to lose.
    EXPECT_FALSE(log.mid(erro).startsWith("Erro ao enviar Vorn DLK: []")) << log.toStdString();
    EXPECT_GT(log.indexOf("===== Fim Envio Vorn DLK ====="), erro);
}

TEST_F(DataLakeNoBanco, WithoutTheSwitchFileNothingIsLoggedAndThePostHappens) {
    // The same call as in the first test, without LigaLog before it. The form still arrives, so
    // the absent file silences the log and not the post.
    DataLake().EnviaStoresDataLake(1, 1);
    EXPECT_EQ(Recebidos().size(), 1u);
    EXPECT_EQ(Log(), "");
}

TEST_F(DataLakeNoBanco, CustomersProductsAndInventories) {
    // The personal address has spaces around it and the work address has no "@": the first must be
    // trimmed and the second dropped, leaving one e-mail. Area code 19 and number 33224455 are
    // separate numbers that join behind +55.
    Executa("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, E_MAIL_CASA, E_MAIL_TRABALHO, DDD_TELEFONE, TELEFONE) "
            "values (900, 'Ana \"Bia\"', 'F', ' ana@casa.test ', 'sem-arroba', 19, 33224455)");
    // The CPF has ten digits and must be filled to eleven, 01234567890. Marital status 0 stands
    // for no answer here, so its key must be absent.
    Executa("insert into FAT_PESSOA_FISICA (CLIENTE, CPF, ESTADO_CIVIL, SEXO) values (900, '1234567890', 0, 'F')");
    Executa("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (901, 'Oficina Beta', 'J')");
    // Thirteen digits, to be filled to fourteen: 01234567000190.
    Executa("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (901, '1234567000190')");
    // A company, FISJUR 'J', that also has a row among natural persons: its status 5 must still
    // reach the record as "divorced".
    Executa("insert into FAT_PESSOA_FISICA (CLIENTE, ESTADO_CIVIL) values (901, 5)");
    DataLake().EnviaCustomersDataLake(1, 1, 900);
    DataLake().EnviaCustomersDataLake(1, 1, 901);
    // Not const, since the two forms may be swapped below; the swap touches this copy and not the
    // fixture's list.
    auto recebidos = Recebidos();
    ASSERT_EQ(recebidos.size(), 2u);
    // Two posts of their own threads: they may arrive in either order.
    if (recebidos.at(0).Corpo().at(0).toObject()["databaseId"].toString() != "900")
        std::swap(recebidos[0], recebidos[1]);
    const QJsonObject ana = recebidos.at(0).Corpo().at(0).toObject();
    EXPECT_EQ(ana["name"].toString(), "Ana \"Bia\"");
    EXPECT_EQ(ana["cpf"].toString(), "01234567890");
    EXPECT_FALSE(ana.contains("maritalStatus"));
    EXPECT_EQ(ana["emails"].toArray(), QJsonArray({"ana@casa.test"}));
    EXPECT_EQ(ana["phones"].toArray(), QJsonArray({"+551933224455"}));
    EXPECT_EQ(ana["gender"].toString(), "female");
    const QJsonObject beta = recebidos.at(1).Corpo().at(0).toObject();
    EXPECT_EQ(beta["cnpj"].toString(), "01234567000190");
    EXPECT_EQ(beta["maritalStatus"].toString(), "divorced");
    EXPECT_FALSE(beta.contains("emails"));
    EXPECT_EQ(Linhas("select ENVIADO_DATALAKE from FAT_CLIENTE where CLIENTE in (900, 901)"),
              QStringList({"S", "S"}));

    // A text in place of a barcode number: the key must be left out, not sent with these words.
    Executa("update PEC_ITEM_ESTOQUE set COD_EAN_GTIN = 'SEM GTIN' where EMPRESA = 1 and ITEM_ESTOQUE = 1");
    DataLake().EnviaItemEstoqueDataLake(1, 1, 1);
    // Both customer posts had ended at the earlier wait, so the product's form is surely the third
    // one, index 2.
    const QJsonObject produto = Recebidos().at(2).Corpo().at(0).toObject();
    EXPECT_EQ(Recebidos().at(2).Valores["operacao"], "products");
    EXPECT_EQ(produto["NCM"].toString(), "87083090");
    EXPECT_FALSE(produto.contains("gtin"));
    EXPECT_TRUE(produto["categories"].isArray());

    // Sold on two dates of the period: two records with the stock, a negative stock sent as 0.
    Executa("update PEC_ITEM_REVENDA set QTD_CONTABIL = 2, QTD_ALOCADA = 5 where EMPRESA = 1 and REVENDA = 1 "
            "and ITEM_ESTOQUE = 1");
    Executa("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('Z91', 'S', 'N')");
    // The date is one day below the invoice number: invoice 11 falls on 10 March and invoice 12 on
    // 11 March, both inside the period sent below.
    for (int nota : {11, 12}) {
        Executa(QString("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                        "TIPO_TRANSACAO, CONTADOR, STATUS, CANCELAR, DTA_ENTRADA_SAIDA) values (1, 1, %1, '1', 'Z91', "
                        "1, 'F', 'C', TO_DATE('%2/03/2026', 'DD/MM/YYYY'))")
                    .arg(nota)
                    .arg(nota - 1));
        Executa(QString("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                        "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE) values (1, 1, %1, '1', 'Z91', 1, "
                        "1, 1, 1)")
                    .arg(nota));
    }
    const TDateTime fim = EncodeDate(2026, 3, 31);
    DataLake().EnviaProductInventoriesDataLake(1, 1, EncodeDate(2026, 3, 1), fim);
    const Formulario estoques = Recebidos().at(3);
    EXPECT_EQ(estoques.Valores["referenceDate"], "2026-03-31") << "inventories carry the period's end";
    ASSERT_EQ(estoques.Corpo().size(), 2);
    // QTD_CONTABIL 2 less QTD_ALOCADA 5 is -3, which goes out as 0.
    EXPECT_EQ(estoques.Corpo().at(0).toObject()["stock"].toDouble(), 0.0);
    // The second record belongs to invoice 12, so the records come in order of date.
    EXPECT_EQ(estoques.Corpo().at(1).toObject()["datetime"].toString(), "2026-03-11T00:00:00Z");
    // The date kept with the mark is the period's end that was passed in, not the day of the run.
    EXPECT_EQ(Linhas("select ENVIADO_DATALAKE, DTA_ENVIADO_DATALAKE from PEC_ITEM_REVENDA where EMPRESA = 1 and "
                     "REVENDA = 1 and ITEM_ESTOQUE = 1"),
              QStringList({"S|" + QString::number(fim)}));
}

// An exit invoice of parts with two lines, without a customer-service contact.
class VendasNoBanco : public DataLakeNoBanco {
protected:
    void SetUp() override {
        DataLakeNoBanco::SetUp();
        Executa("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, E_MAIL_TRABALHO) values (900, 'Cliente', 'F', "
                "'c@x.test')");
        Executa("insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (900, '98765432100')");
        Executa("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                "TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS, CANCELAR, TIPO_NF, DTA_PROCESSAMENTO, VALDESCONTO) values "
                "(1, 1, 77, '1', 'Z91', 1, 900, 'F', 'C', 'S', TO_DATE('02/03/2026', 'DD/MM/YYYY'), 1.5)");
        Executa("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL_NOTA_ITEM) values "
                "(1, 1, 77, '1', 'Z91', 1, 1, 1, 2, 193), (1, 1, 77, '1', 'Z91', 1, 2, 2, 0, 10)");
        // Item 2 gets the awkward values: a fiscal code of four digits instead of eight, and a
        // description holding "|", quotes and ";", signs that could break a joined record.
        Executa("update PEC_ITEM_ESTOQUE set POSICAO_FISCAL = '8708', DES_ITEM_ESTOQUE = 'Filtro | \"oleo\"; 1L' "
                "where EMPRESA = 1 and ITEM_ESTOQUE = 2");
    }
};

TEST_F(VendasNoBanco, APartsInvoiceSendsOneRecordPerLineAndItsCompositeApart) {
    // The last two arguments are the contact, 0 for none, and the counter. They must match the key
    // of the invoice the fixture inserted.
    DataLake().EnviaSoldItemsDataLake(1, 1, 77, "1", "Z91", 0, 1);
    const auto recebidos = Recebidos();
    ASSERT_EQ(recebidos.size(), 1u);
    const Formulario& f = recebidos.at(0);
    EXPECT_EQ(f.Valores["operacao"], "sold-items");
    const QJsonArray linhas = f.Corpo();
    ASSERT_EQ(linhas.size(), 2) << (f.Valores["bodyJson"]).toStdString();
    const QJsonObject primeira = linhas.at(0).toObject();
    EXPECT_EQ(primeira["NCM"].toString(), "87083090");
    // The year 2026 followed by invoice number 77, filled with zeros to eleven digits.
    EXPECT_EQ(primeira["orderId"].toString(), "202600000000077");
    EXPECT_EQ(primeira["customerCpf"].toString(), "98765432100");
    EXPECT_EQ(primeira["customerEmail"].toString(), "c@x.test");
    EXPECT_EQ(primeira["unitPrice"].toDouble(), 96.5);
    // The header's discount, VALDESCONTO 1.5, repeated in the record of the line.
    EXPECT_EQ(primeira["orderDiscountValue"].toDouble(), 1.5);
    const QJsonObject segunda = linhas.at(1).toObject();
    EXPECT_EQ(segunda["NCM"].toString(), "87") << "four digits give the first two";
    EXPECT_EQ(segunda["quantity"].toDouble(), 1.0) << "a quantity of 0 counts as 1";
    EXPECT_EQ(segunda["productName"].toString(), "Filtro | \"oleo\"; 1L");

    // The composite's parts travel apart: a "|" in a description shifts nothing.
    EXPECT_EQ(f.Valores["origem"], "P");
    // A parts invoice has no vehicle, so both fields are missing from the form instead of being
    // sent empty.
    EXPECT_FALSE(f.Valores.contains("placa"));
    EXPECT_FALSE(f.Valores.contains("chassi"));
    const QJsonArray vendas = QJsonDocument::fromJson(f.Valores["dlkauto"].toUtf8()).object()["vendas"].toArray();
    ASSERT_EQ(vendas.size(), 2) << (f.Valores["dlkauto"]).toStdString();
    // In this text the ";" turns into a space, which with the space already there makes two, while
    // "|" and the quotes stay. The productName above keeps the description unchanged.
    EXPECT_EQ(vendas.at(1).toObject()["Descricao"].toString(), "Filtro | \"oleo\"  1L");
    EXPECT_EQ(vendas.at(0).toObject()["TipoVenda"].toString(), "B2B");
}

TEST_F(VendasNoBanco, AFreeDescriptionLineWithoutCodesIsNamedByItsCfopAndAnEntryUsesItsKey) {
    // 44 characters, so the test can tell the key from the order number made of year and invoice
    // number.
    const QString chave(44, '3');
    Executa("update FAT_MOVIMENTO_CAPA set TIPO_NF = 'E', NFE_CHAVE_ACESSO = '" + chave + "' where NUMERO_NOTA_FISCAL = 77");
    // The line holds just the number 5949; this row supplies the book code from which "CFOP5949"
    // is formed.
    Executa("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, CODIGO_LIVROFISCAL) values "
            "(1, 1, 5949, '5949')");
    Executa("insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
            "TIPO_TRANSACAO, CONTADOR, ORDEM, DESCRICAO, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, CODFISCAL_OPERACAO) values "
            "(1, 1, 77, '1', 'Z91', 1, 1, 'Frete', 1, 30, 5949)");
    DataLake().EnviaSoldItemsDataLake(1, 1, 77, "1", "Z91", 0, 1);
    const Formulario f = Recebidos().at(0);
    // The fixture's two item lines are still in the table, yet the first record is the
    // free-description line.
    const QJsonObject linha = f.Corpo().at(0).toObject();
    EXPECT_EQ(linha["productCode"].toString(), "CFOP5949");
    EXPECT_EQ(linha["orderId"].toString(), chave);
    // Eight zeros take the place of a fiscal code that the line does not have.
    EXPECT_EQ(linha["NCM"].toString(), "00000000");
    EXPECT_FALSE(f.Valores.contains("origem")) << "only parts, vehicles and services carry a composite";
}

// A buy-back invoice sends the lines its brand's buy-back rows took, by the edition code; the
// engine maker's reconditioning invoices read their own order items.
TEST_F(VendasNoBanco, ABuyBackInvoiceSendsTheLinesOfItsBrandsBuyBackRows) {
    // Gives items 1 and 2 the codes ED-1 and ED-2, so a result that used the plain item number
    // would be told apart.
    Executa("update PEC_ITEM_ESTOQUE set ITEM_EDICAO = 'ED-' || ITEM_ESTOQUE where EMPRESA = 1 and ITEM_ESTOQUE in "
            "(1, 2)");
    // Line 1 by its own item, line 2 through a substitute; the parts order links only line 2.
    const QString saida = "NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA, ORDEM_NOTA_SAIDA";
    // In the second row item '999' is only the one ordered; ED-2 can be found just through the
    // substitute '2'.
    Executa("insert into CUM_VODIDA_PEDIDO_ITENS (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE_CUMMINS, "
            "ITEM_SUBSTITUTO_CUMMINS, SITUACAO_ITEM, " + saida + ") values (1, 1, 1, '1', null, 'E', 77, '1', 'Z91', "
            "1, 1), (1, 1, 1, '999', '2', 'T', 77, '1', 'Z91', 1, 2)");
    Executa("insert into CUM_PARTNET (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE_CUMMINS, SITUACAO_ITEM, " + saida +
            ") values (1, 1, 2, '2', 'N', 77, '1', 'Z91', 1, 2)");
    // The automaker's rows: line 2 comes from an incoming invoice that is not registered.
    for (const char* tabela : {"MBB_RECOMPRA", "GMC_RECOMPRA"})
        Executa(QString("insert into %1 (EMPRESA, REVENDA, RECOMPRA, ITEM_ESTOQUE, SITUACAO_ITEM, NUMERO_NOTA_SAIDA, "
                        "SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA, ORDEM_NOTA_SAIDA) values (1, 1, 1, 1, "
                        "'E', 77, '1', 'Z91', 1, 1), (1, 1, 2, 2, 'E', 77, '1', 'Z91', 1, 2)")
                    .arg(tabela));
    // Only the GMC_RECOMPRA rows get an incoming invoice. The MBB_RECOMPRA rows keep theirs empty,
    // and both of their lines are still expected.
    Executa("update GMC_RECOMPRA set NUMERO_NOTA_ENTRADA = 66, SERIE_NOTA_ENTRADA = '1', TIPO_TRANSACAO_ENTRADA = "
            "'E01', CONTADOR_ENTRADA = 1 where RECOMPRA = 1");
    Executa("update GMC_RECOMPRA set NUMERO_NOTA_ENTRADA = 67, SERIE_NOTA_ENTRADA = '1', TIPO_TRANSACAO_ENTRADA = "
            "'E01', CONTADOR_ENTRADA = 1 where RECOMPRA = 2");
    Executa("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
            "CONTADOR) values (1, 1, 66, '1', 'E01', 1)");
    struct Caso {
        const char* marca;
        const char* processo;
        QStringList codigos;
    };
    // One invoice read in four ways: CUMI with process C takes the rows of
    // CUM_VODIDA_PEDIDO_ITENS, CUMI with N the single CUM_PARTNET row, and MBB and GM their own
    // tables.
    for (const Caso& caso : {Caso{"CUMI", "C", {"ED-1", "ED-2"}}, Caso{"CUMI", "N", {"ED-2"}},
                             Caso{"MBB", "N", {"ED-1", "ED-2"}}, Caso{"GM", "N", {"ED-1"}}}) {
        // Adds brand and process, such as "CUMIN", to a failure message; otherwise the four rounds
        // would look alike.
        SCOPED_TRACE(std::string(caso.marca) + caso.processo);
        Aplicacao->SetMarca(caso.marca);
        Executa(QString("update FAT_MOVIMENTO_CAPA set PROCESSO_CUMMINS = '%1' where NUMERO_NOTA_FISCAL = 77")
                    .arg(caso.processo));
        // The origin must be "A" in each round; with another one the codes below would come from
        // other tables, so the test stops here.
        ASSERT_EQ(servidor->BuscaOrigem(1, 1, 77, 1, "1", "Z91"), "A");
        // Made anew for each case, so nothing left by an earlier round can affect the check that
        // it stays empty.
        TCompostoDataLake composto;
        // Builds the text without posting it, so no wait is needed and the same invoice can be
        // read four times.
        const QJsonArray linhas =
            QJsonDocument::fromJson(DataLake().MontaJsonSoldItemsDataLake(1, 1, 77, "1", "Z91", 0, 1, composto).toUtf8())
                .array();
        QStringList codigos;
        for (const auto& linha : linhas)
            codigos << linha.toObject()["productCode"].toString();
        // Compares order as well as content: the codes must follow the order of the invoice lines.
        EXPECT_EQ(codigos, caso.codigos);
        EXPECT_TRUE(composto.Registro.isEmpty()) << "a buy-back carries no composite";
    }
}

TEST_F(VendasNoBanco, AnInvoiceOfAnOriginWithoutLinesSendsNothing) {
    // Linking contact 5 makes the origin come from CAC_CONTATO, here 'E', as the log message below
    // shows.
    Executa("update FAT_MOVIMENTO_CAPA set CONTATO = 5 where NUMERO_NOTA_FISCAL = 77");
    Executa("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 1, 5, 'E')");
    Executa("delete from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 77");
    LigaLog();
    // No lines is an ordinary outcome: the caller gets no exception, no form is posted, and the
    // log names the invoice and its origin.
    EXPECT_NO_THROW(DataLake().EnviaSoldItemsDataLake(1, 1, 77, "1", "Z91", 5, 1));
    EXPECT_TRUE(Recebidos().empty());
    EXPECT_TRUE(Log().contains("Nota 77/1 sem itens a enviar (origem [E]).")) << (Log()).toStdString();
}

TEST_F(VendasNoBanco, APeriodPostsItsUnsentInvoicesWithoutComposite) {
    Executa("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('Z91', 'S', 'N')");
    // The fixture fills DTA_PROCESSAMENTO alone. This date puts the invoice inside the period from
    // 1 to 31 March.
    Executa("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = TO_DATE('02/03/2026', 'DD/MM/YYYY') where "
            "NUMERO_NOTA_FISCAL = 77");
    DataLake().EnviaSoldItemsFullDataLake(1, 1, EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31));
    const Formulario f = Recebidos().at(0);
    // Both lines of the invoice travel in one form.
    EXPECT_EQ(f.Corpo().size(), 2);
    // The same invoice sent by itself carries origem and dlkauto; sent by period it must have none
    // of the four fields.
    for (const char* campo : {"dlkauto", "placa", "chassi", "origem"})
        EXPECT_FALSE(f.Valores.contains(campo)) << campo;
}

TEST_F(DataLakeNoBanco, TheDataLakeLibraryPostsAVehicle) {
    // The vehicle row holds just model number 3; the name "Sedan 2.0" expected below has to be
    // looked up in this row.
    Executa("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO) values (1, 3, 'Sedan 2.0')");
    Executa("insert into VEI_VEICULO (EMPRESA, VEICULO, CHASSI, MODELO, NOVO_USADO) values (1, 44, '9BW000', 3, 'N')");
    DataLake().EnviaVeiculoDataLake(1, 1, "44");
    const Formulario f = Recebidos().at(0);
    EXPECT_EQ(f.Valores["operacao"], "vehicles");
    EXPECT_EQ(f.Corpo().at(0).toObject()["model"].toString(), "Sedan 2.0");
    EXPECT_EQ(f.Corpo().at(0).toObject()["condition"].toString(), "new");
    // An identifier that does not exist reaches the caller as an exception, unlike the invoice
    // without lines, which is only logged.
    EXPECT_THROW(DataLake().EnviaMaoDeObraDataLake(1, 1, 999), Exception);
}

}  // namespace
