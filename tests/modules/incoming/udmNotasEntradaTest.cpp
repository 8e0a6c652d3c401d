// The incoming-invoice pair on the demo database: headers and items posted through the pair and read
// back, the counter search, the header rules' refusals, the audit, the DL variant and the SQL
// Server text of the server's queries.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "core/context/uAplicacao.h"
#include "modules/crm/udmCAC.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/incoming/udmNotasEntradaServer.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLDataSet.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Linhas returns each row as its values joined by "|", with an empty column as "<null>", so the
// order of the columns here is the order of the parts in the expected string. Adding or moving a
// column means changing that string too.
const QString kCapa = QStringLiteral(
    "select NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, OPERACAO, FATOPERACAO, USUARIO, "
    "STATUS, MODALIDADE, INTEGRACAO_LIVRO_FISCAL, INTEGRA_SPED_PIS_COFINS, CANCELAR, CLIENTE, DEPARTAMENTO, "
    "CONTATO, VALDESCONTO, VALDESCONTO_MO, VIA_TRANSPORTE, TOT_NOTA_FISCAL from FAT_MOVIMENTO_CAPA order by "
    "NUMERO_NOTA_FISCAL, CONTADOR");

// The whole numbers 0 to 99999 as the column I of a derived table, in a form both kinds run: five
// digits joined.
QString Numeros() {
    // Ten rows, 0 to 9, in a column named D. The five copies joined below are aliased A, B, C, E
    // and F, so no table alias is the same as that column name.
    QStringList digitos;
    for (int digito = 0; digito < 10; ++digito) {
        digitos.append(QStringLiteral("select %1 D from DUAL").arg(digito));
    }
    const QString digito = QLatin1Char('(') + digitos.join(QStringLiteral(" union all ")) + QLatin1Char(')');
    // arg puts the same digit table in place of every %1, so one call fills all five. Each copy
    // gives one decimal place: digits 8, 9, 9, 9, 9 from A to F make 8 + 90 + 900 + 9000 + 90000 =
    // 99998. With no join condition all 100000 combinations come out, each once.
    return QStringLiteral(
               "(select A.D + 10 * B.D + 100 * C.D + 1000 * E.D + 10000 * F.D I from %1 A, %1 B, %1 C, "
               "%1 E, %1 F)")
        .arg(digito);
}

// Gives each test its own set of data modules over the test connection. Executa and CapaGravada
// are public because the table of refusals calls one or the other through a NotasEntrada
// reference: a test body belongs to a class derived from this one, and C++ does not let it reach
// protected members through a base reference.
class NotasEntrada : public ConexaoDeTeste {
public:
    using ConexaoDeTeste::Executa;

    // Many tests count or list whole tables without a condition on the note number, so an invoice
    // left from the demo data would show up in their results.
    NotasEntrada() : ConexaoDeTeste(true) { banco.RemoveDemoInvoices(); }
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // A fixed processing date makes the date rules repeatable. The expected values derive from
        // it: a header posted without dates reads back as 14/03/2026, and an entry of 4 March is
        // 10 days back.
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 14);
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        notas = std::make_unique<TdmNotasEntrada>();
        cac = std::make_unique<TdmCAC>();
    }
    // The modules go in the reverse order of their creation, and all before the base tears down
    // what its SetUp prepared. A new module belongs at the matching place in both lists.
    void TearDown() override {
        cac.reset();
        notas.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }

protected:
    // Opens the header set at first use and leaves it open, so its state, its current row and a
    // pending edit carry over between calls. The set keeps its rows in memory: a row written or
    // deleted by SQL afterwards does not change them until the set is closed and opened again.
    TClientDataSet& Capa() {
        TClientDataSet& capa = *notas->cdsNFEntradaCon;
        if (!capa.Active()) {
            capa.Open();
        }
        return capa;
    }
    // A supplier's invoice as the header engine fills it before its first post.
    void NovaCapa(int numero, int cliente = 505, const QString& serie = QStringLiteral("1")) {
        // The row is left in insert state so that a test can change or clear fields before it
        // posts. The counter, both dates, the operation numbers and the user are not set here; the
        // expected rows show them filled when the header is posted.
        TClientDataSet& capa = Capa();
        capa.Insert();
        capa.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
        capa.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(1);
        capa.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).SetAsInteger(numero);
        capa.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).SetAsString(serie);
        capa.FieldByName(QStringLiteral("TIPO_TRANSACAO")).SetAsString(QStringLiteral("P21"));
        capa.FieldByName(QStringLiteral("CLIENTE")).SetAsInteger(cliente);
        capa.FieldByName(QStringLiteral("DEPARTAMENTO")).SetAsInteger(10);
        // This A does not survive the post of a plain header: it reads back as V, the module's
        // Modalidade_Nota at start-up.
        capa.FieldByName(QStringLiteral("MODALIDADE")).SetAsString(QStringLiteral("A"));
        capa.FieldByName(QStringLiteral("STATUS")).SetAsString(QStringLiteral("A"));
        capa.FieldByName(QStringLiteral("TOT_NOTA_FISCAL")).SetAsFloat(1234.5);
    }
    void PostaCapa(int numero, int cliente = 505) {
        NovaCapa(numero, cliente);
        Capa().Post();
    }

public:
    void CapaGravada(int numero, int contador, const QString& status = QStringLiteral("A"),
                     int cliente = 505) {
        // Writes the header by SQL, past the client dataset and its rules, as another
        // workstation's row would appear. OPERACAO stays null, and that is how the tests tell
        // these rows from those posted through the pair. The text has %4 before %3, but arg fills
        // by number, not by position, so the order of the calls is numero, contador, status,
        // cliente.
        Executa(
            QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS, MODALIDADE, "
                           "DTA_DOCUMENTO, DTA_ENTRADA_SAIDA) values (1, 1, %1, '1', 'P21', %2, %4, '%3', "
                           "'V', TO_DATE('14/03/2026', 'DD/MM/YYYY'), TO_DATE('14/03/2026', 'DD/MM/YYYY'))")
                .arg(numero)
                .arg(contador)
                .arg(status)
                .arg(cliente));
    }

protected:
    // One line per audited field, in the form type|table|field|new value|key. An audit header
    // without items drops out of this join, so the tests that count audit headers, such as those
    // of deletes, query GER_LOG_CADASTROS directly.
    QStringList Auditoria() {
        return Linhas(QStringLiteral(
            "select C.TIPO_ALTERACAO, C.TABELA, I.CAMPO, I.VALOR_ATUAL, I.CONTEUDO_CHAVE from "
            "GER_LOG_CADASTROS "
            "C, GER_LOG_CADASTROS_ITENS I where I.LOG_CADASTROS = C.LOG_CADASTROS order by C.LOG_CADASTROS, "
            "I.CAMPO"));
    }

    // Takes the place of the user at the screen: the messages shown are kept here, and the tests
    // read them through Last and Shown.
    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmNotasEntrada> notas;
    std::unique_ptr<TdmCAC> cac;
};

// Checks the wiring the other tests rely on: the module registers itself and its server in the
// globals, and each client dataset with a provider is bound to the one of the matching name. A
// dataset added to the pair changes both counts of 55.
TEST_F(NotasEntrada, StartUpBindsEveryClientDatasetToItsProvider) {
    EXPECT_EQ(dmNotasEntrada, notas.get());
    ASSERT_EQ(dmNotasEntradaServer, notas->Servidor());
    EXPECT_EQ(notas->Servidor()->findChildren<TSQLDataSet*>(QString(), Qt::FindDirectChildrenOnly).size(),
              55);
    int ligados = 0;
    for (TClientDataSet* cds : notas->findChildren<TClientDataSet*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (cds->Provider()) {
            ++ligados;
            // The first three letters are the kind prefix, so cdsNFEntradaItem must name
            // dspNFEntradaItem, and sdsAuxiliar, which is among these children too, dspAuxiliar.
            EXPECT_EQ(cds->ProviderName, QStringLiteral("dsp") + cds->Name().mid(3));
        }
    }
    EXPECT_EQ(ligados, 55);  // 54 client datasets and the statement set
    EXPECT_EQ(notas->sdsAuxiliar->ProviderName, "dspAuxiliar");
    // The log set stands without a provider, so the loop above leaves it out of the count.
    EXPECT_EQ(notas->cdsLog->Provider(), nullptr);
    EXPECT_EQ(notas->Serie_Nota, "EP");
    EXPECT_EQ(notas->Modalidade_Nota, "V");
    EXPECT_TRUE(notas->MsgFront != nullptr);
    EXPECT_TRUE(notas->GetCommandTextsdsDepartamento().contains(QStringLiteral("GER_DEPARTAMENTO")));

    // The look-ups the import dialog binds read the demo rows.
    notas->cdsTipoTransacao->Open();
    // The expected number is counted in the table, so it follows the demo data; the check for at
    // least 5 after it keeps two empty results from passing as equal.
    EXPECT_EQ(notas->cdsTipoTransacao->RecordCount(),
              Conta(QStringLiteral("FAT_TIPO_TRANSACAO where TIPO = 'E'")));
    EXPECT_GE(notas->cdsTipoTransacao->RecordCount(), 5);
    // With pfInKey the field takes part in finding the row when a change is applied, besides being
    // written and compared.
    EXPECT_EQ(notas->cdsTipoTransacao->FieldByName(QStringLiteral("TIPO_TRANSACAO")).ProviderFlags,
              pfInUpdate | pfInWhere | pfInKey);
    notas->cdsViaTransporte->Open();
    EXPECT_EQ(notas->cdsViaTransporte->RecordCount(), 4);
    TClientDataSet& departamentos = *notas->cdsDepartamento;
    // The query is limited to one company and branch, so both parameters must have their values
    // before Open.
    departamentos.Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
    departamentos.Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(1);
    departamentos.Open();
    EXPECT_EQ(departamentos.RecordCount(), 3);
}

// The header and its items as the import writes them, read back with every column the rules fill.
TEST_F(NotasEntrada, HeaderAndItemsArePostedAndReadBack) {
    PostaCapa(48213);

    // Browse state and no pending change together show that Post carried the row through to the
    // database and did not merely keep it in the client's memory.
    EXPECT_EQ(Capa().State(), dsBrowse);
    EXPECT_EQ(Capa().ChangeCount(), 0);
    // NovaCapa gave the number, series, transaction type, supplier 505, department 10, status and
    // total. The rest comes from the post: counter 0, operation numbers 1 and 1, user 7, mode V,
    // the two S flags, E in CANCELAR, zero discounts and transport 1. The contact stays null
    // because this note brings its own number.
    EXPECT_EQ(Linhas(kCapa),
              QStringList{QStringLiteral("48213|1|P21|0|1|1|7|A|V|S|S|E|505|10|<null>|0|0|1|1234.5")});
    EXPECT_EQ(
        Linhas(QStringLiteral("select EMPRESA, REVENDA, OPERACAO, DES_OPERACAO, USUARIO from GER_OPERACAO")),
        QStringList{QStringLiteral("1|1|1|NOTA FISCAL DE ENTRADA|7")});
    EXPECT_EQ(Conta(QStringLiteral("FAT_OPERACAO where EMPRESA = 1 and REVENDA = 1 and OPERACAO = 1 and "
                                   "DTA_OPERACAO is not null")),
              1);
    // Neither date was set before the post, so both must come back as the processing date.
    EXPECT_EQ(Linhas(QStringLiteral("select TO_CHAR(DTA_DOCUMENTO, 'DD/MM/YYYY'), TO_CHAR(DTA_ENTRADA_SAIDA, "
                                    "'DD/MM/YYYY') from FAT_MOVIMENTO_CAPA")),
              QStringList{QStringLiteral("14/03/2026|14/03/2026")});

    TClientDataSet& itens = *notas->cdsNFEntradaItem;
    // The parameters are the whole key of the header just posted. Nothing has been written under
    // it yet, so the set opens empty, and the two rows appended below are its first.
    itens.Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
    itens.Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(1);
    itens.Params.ParamByName(QStringLiteral("NumeroNota")).SetAsInteger(48213);
    itens.Params.ParamByName(QStringLiteral("SerieNota")).SetAsString(QStringLiteral("1"));
    itens.Params.ParamByName(QStringLiteral("TipoTransacao")).SetAsString(QStringLiteral("P21"));
    itens.Params.ParamByName(QStringLiteral("Contador")).SetAsInteger(0);
    itens.Open();
    // Quantities and totals follow from the order number: item 1 has quantity 2 and total 100.25,
    // item 2 has 4 and 200.5. A row written twice or with the other's values would show in the
    // read-back.
    for (int ordem : {1, 2}) {
        itens.Append();
        for (const char* campo : {"EMPRESA", "REVENDA"}) {
            itens.FieldByName(QString::fromLatin1(campo)).SetAsInteger(1);
        }
        itens.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).SetAsInteger(48213);
        itens.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).SetAsString(QStringLiteral("1"));
        itens.FieldByName(QStringLiteral("TIPO_TRANSACAO")).SetAsString(QStringLiteral("P21"));
        itens.FieldByName(QStringLiteral("CONTADOR")).SetAsInteger(0);
        itens.FieldByName(QStringLiteral("ORDEM")).SetAsInteger(ordem);
        itens.FieldByName(QStringLiteral("ITEM_ESTOQUE")).SetAsInteger(ordem);
        itens.FieldByName(QStringLiteral("QUANTIDADE")).SetAsFloat(ordem * 2);
        itens.FieldByName(QStringLiteral("VAL_TOTAL_NOTA_ITEM")).SetAsFloat(ordem * 100.25);
        itens.FieldByName(QStringLiteral("VAL_TOTAL_REAL_ITEM")).SetAsFloat(ordem * 100.25);
        itens.Post();
    }
    EXPECT_EQ(itens.ChangeCount(), 0);
    EXPECT_EQ(
        Linhas(QStringLiteral("select CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL_NOTA_ITEM from "
                              "FAT_MOVIMENTO_ITEM order by ORDEM")),
        (QStringList{QStringLiteral("0|1|1|2|100.25"), QStringLiteral("0|2|2|4|200.5")}));

    // Read back through the display set of the items, with its formats.
    TClientDataSet& consulta = *notas->cdsItemNFConn;
    // This set names its series parameter SerieNotaFiscal, while the set posted above names it
    // SerieNota; the two lists of names are not interchangeable.
    consulta.Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
    consulta.Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(1);
    consulta.Params.ParamByName(QStringLiteral("NumeroNota")).SetAsInteger(48213);
    consulta.Params.ParamByName(QStringLiteral("SerieNotaFiscal")).SetAsString(QStringLiteral("1"));
    consulta.Params.ParamByName(QStringLiteral("TipoTransacao")).SetAsString(QStringLiteral("P21"));
    consulta.Params.ParamByName(QStringLiteral("Contador")).SetAsInteger(0);
    consulta.Open();
    ASSERT_EQ(consulta.RecordCount(), 2);
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("QUANTIDADE")).DisplayFormat, "####0.000");
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("VAL_TOTAL_NOTA_ITEM")).DisplayFormat, "###,###,##0.00");
    // The appended rows never set this column, so a value here means that the display query brings
    // the item's public code itself.
    EXPECT_FALSE(consulta.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).IsNull());
}

// The item rule fills the row of the set that is posted, with the session's company and the
// header's key; the counted total defaults to the invoiced one.
TEST_F(NotasEntrada, ItemRuleFillsTheRowOfTheSetBeingPosted) {
    // The header stays the current row of its set after the post, and the items below, which set
    // no number, series, transaction type or counter, must take these from it.
    PostaCapa(48213);
    struct Caso {
        const char* nome;
        TClientDataSet* itens;
        // A null stands for a counted total the user did not give, which the rule replaces with
        // the invoiced 50; the 45.5 of the second case must stay as it is.
        QVariant totalReal;
        QString esperado;
    };
    const std::vector<Caso> casos = {
        {"first set, no counted total", notas->cdsItemNF, QVariant(), "1|1|48213|1|P21|0|1|50|50"},
        {"second set keeps its counted total", notas->cdsNFTItem, 45.5, "1|1|48213|1|P21|0|2|50|45.5"},
    };
    int ordem = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TClientDataSet& itens = *caso.itens;
        itens.Open();
        itens.Append();
        // A wrong company on purpose: the stored row must show 1, so the rule overwrites the value
        // and does not merely fill an empty field.
        itens.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(9);
        // The two sets write to the same table under the same header, so the second row needs an
        // order number of its own; the read-back also finds its row by it.
        itens.FieldByName(QStringLiteral("ORDEM")).SetAsInteger(++ordem);
        itens.FieldByName(QStringLiteral("VAL_TOTAL_NOTA_ITEM")).SetAsFloat(50);
        itens.FieldByName(QStringLiteral("VAL_TOTAL_REAL_ITEM")).SetValue(caso.totalReal);
        itens.Post();
        EXPECT_EQ(itens.State(), dsBrowse);
        EXPECT_EQ(
            Linhas(QStringLiteral("select EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                                  "TIPO_TRANSACAO, CONTADOR, ORDEM, VAL_TOTAL_NOTA_ITEM, VAL_TOTAL_REAL_ITEM "
                                  "from FAT_MOVIMENTO_ITEM where ORDEM = %1")
                       .arg(ordem)),
            QStringList{caso.esperado});
        itens.Close();
    }
}

// Competing posts of one key: each gets the next free counter, and only the attempt used writes
// operation rows.
TEST_F(NotasEntrada, CounterSearchGivesCompetingPostsTheNextFreeCounter) {
    // Takes counter 0 and operation 1, the first of each.
    PostaCapa(700);
    // The import computed counter 1 for the same number; meanwhile another workstation registers
    // that number of another supplier under counters 1 and 3.
    NovaCapa(700);
    // The wanted counter is put in the pending row first, and the competing rows are written after
    // it, so the clash exists only by the time of Post. Counters 0, 1 and 3 are then taken, and
    // the post must move from 1 to 2.
    Capa().FieldByName(QStringLiteral("CONTADOR")).SetAsInteger(1);
    CapaGravada(700, 1, QStringLiteral("A"), 504);
    CapaGravada(700, 3, QStringLiteral("A"), 504);
    Capa().Post();
    // The same number of that other supplier, with no counter of its own: no duplicate.
    PostaCapa(700, 504);

    // The condition on OPERACAO leaves out the two rows written by SQL. The last post finds 0 to 3
    // in use and gets 4, although 0 was its starting point: that counter belongs to supplier 505,
    // so the search goes on, where the same supplier would have been refused.
    EXPECT_EQ(Linhas(QStringLiteral("select CONTADOR, OPERACAO, FATOPERACAO from FAT_MOVIMENTO_CAPA where "
                                    "OPERACAO is not null order by CONTADOR")),
              (QStringList{QStringLiteral("0|1|1"), QStringLiteral("2|2|2"), QStringLiteral("4|3|3")}));
    // Three posts, three rows in each operation table: an occupied counter that is passed over
    // must leave no operation behind.
    EXPECT_EQ(Conta(QStringLiteral("GER_OPERACAO")), 3);
    EXPECT_EQ(Conta(QStringLiteral("FAT_OPERACAO")), 3);
}

// Inside an open transaction a post reads the headers of its key once, for the duplicate check and
// the counter both; the next post of the key in that transaction sees the header just written.
TEST_F(NotasEntrada, APostInsideATransactionReadsItsKeyOnceAndSeesItsOwnEarlierHeaders) {
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    int leituras = 0;
    // contains gives true or false, added as 1 or 0, so leituras counts the statements that read
    // headers by key. The match depends on the exact text of that query, which has to change here
    // if it changes there.
    conexao.OnTrace = [&leituras](const QString& sql) {
        leituras += sql.contains(QLatin1String("from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA"));
    };
    conexao.StartTransaction();
    PostaCapa(710);
    EXPECT_EQ(leituras, 1);
    NovaCapa(710);
    // Same number and supplier as the header just written, with no counter set, so it meets that
    // header at counter 0. Had the post not seen the uncommitted row, it would have gone through.
    EXPECT_THROW(Capa().Post(), EAbort);
    EXPECT_EQ(dialogos.Last().Message.Text,
              "Combinação de Número de Nota Fiscal, Fornecedor e Contador já Cadastrada.");
    // The refused row is still in insert state and must be dropped before the next header is
    // begun.
    Capa().Cancel();
    PostaCapa(710, 504);
    // One read for each of the three posts, the refused one included.
    EXPECT_EQ(leituras, 3);
    conexao.Commit();
    // The trace refers to a local variable of this test, so it must be taken off before that
    // variable ends.
    conexao.OnTrace = nullptr;
    EXPECT_EQ(
        Linhas(QStringLiteral("select CONTADOR, CLIENTE from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = "
                              "710 order by CONTADOR")),
        (QStringList{QStringLiteral("0|505"), QStringLiteral("1|504")}));
}

// Each refusal shows its message and leaves the header unposted, with nothing written.
TEST_F(NotasEntrada, HeaderRulesRefuseWithTheirMessage) {
    struct Caso {
        const char* nome;
        // Runs after NovaCapa has filled a header that would be accepted, so each case spoils just
        // what its rule looks at. It gets the fixture as well, for the cases that need rows or
        // settings in the database.
        std::function<void(NotasEntrada&, TClientDataSet&)> prepara;
        QString mensagem;
        TMsgDlgType tipo;
    };
    const std::vector<Caso> casos = {
        {"no supplier",
         [](NotasEntrada&, TClientDataSet& c) { c.FieldByName(QStringLiteral("CLIENTE")).Clear(); },
         "Necessário informar fornecedor.", mtInformation},
        {"no series",
         [](NotasEntrada&, TClientDataSet& c) { c.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).Clear(); },
         "[Erro 2236] Necessário informar o número e série da Nota Fiscal.", mtInformation},
        {"same number, supplier and counter", [](NotasEntrada& t, TClientDataSet&) { t.CapaGravada(800, 0); },
         "Combinação de Número de Nota Fiscal, Fornecedor e Contador já Cadastrada.", mtError},
        {"entry a day before the issue",
         [](NotasEntrada&, TClientDataSet& c) {
             // The entry date is left empty and becomes the processing date, 14 March, one day
             // before this issue date.
             c.FieldByName(QStringLiteral("DTA_DOCUMENTO")).SetAsDateTime(EncodeDate(2026, 3, 15));
         },
         "Data de Entrada do Documento não pode ser menor que Data de Emissão.", mtInformation},
        {"retroactive note with two dates",
         [](NotasEntrada&, TClientDataSet& c) {
             // The document is of 10 March and the entry, not set, falls on the 14th; mode T asks
             // for the same day in both.
             c.FieldByName(QStringLiteral("MODALIDADE")).SetAsString(QStringLiteral("T"));
             c.FieldByName(QStringLiteral("DTA_DOCUMENTO")).SetAsDateTime(EncodeDate(2026, 3, 10));
         },
         "Para nota retroativa, a data do documento tem que ser igual a data de entrada.", mtInformation},
        {"entry older than the branch allows",
         [](NotasEntrada& t, TClientDataSet& c) {
             // The entry is 10 days back (14 - 4) with 5 allowed, and both numbers appear in the
             // message. The setting is not put back, so it is still 5 for the case that follows.
             t.Executa(QStringLiteral("update GER_REVENDA set DIAS_UTILIZAR_NFRETROATIVA = 5"));
             c.FieldByName(QStringLiteral("MODALIDADE")).SetAsString(QStringLiteral("C"));
             c.FieldByName(QStringLiteral("DTA_DOCUMENTO")).SetAsDateTime(EncodeDate(2026, 3, 4));
             c.FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA")).SetAsDateTime(EncodeDate(2026, 3, 4));
         },
         "Dias de retroatividade [10] é superior a [5] dias informado no cadastro de \"Empresas e "
         "Revendas\", aba "
         "\"Parâmetros > NF. Eletrônica > NF-e\".",
         mtInformation},
        {"entry in another month of a note not open",
         [](NotasEntrada&, TClientDataSet& c) {
             // 27 February is 15 days back, yet the message expected is the one about the month:
             // the note has status L, not A, and February is not the month of processing.
             c.FieldByName(QStringLiteral("STATUS")).SetAsString(QStringLiteral("L"));
             c.FieldByName(QStringLiteral("DTA_DOCUMENTO")).SetAsDateTime(EncodeDate(2026, 2, 27));
             c.FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA")).SetAsDateTime(EncodeDate(2026, 2, 27));
         },
         "Mês e Ano de Entrada do Documento devem coincidir com Mês e Ano de Processamento.", mtInformation},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Removes the header written by SQL in the duplicate case, which would otherwise refuse
        // number 800 in the cases after it.
        Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA"));
        NovaCapa(800);
        caso.prepara(*this, Capa());
        // The dialogs add up over the cases, so the check is on the difference: one message for
        // each refusal, which means the rules stop at the first that fails.
        const size_t antes = dialogos.Shown().size();
        EXPECT_THROW(Capa().Post(), EAbort);
        ASSERT_EQ(dialogos.Shown().size(), antes + 1);
        EXPECT_EQ(dialogos.Last().Message.Text, caso.mensagem);
        EXPECT_EQ(dialogos.Last().Message.Type, caso.tipo);
        // The row stays in insert state with its values, so a user could correct it and post
        // again.
        EXPECT_EQ(Capa().State(), dsInsert);
        // The duplicate case has its own row in the table, with a null OPERACAO, and the condition
        // keeps it out of this count.
        EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_CAPA where OPERACAO is not null")), 0);
        EXPECT_EQ(Conta(QStringLiteral("GER_OPERACAO")), 0);
        Capa().Cancel();
    }
}

// The near side of the limits that the refusals test from the far side: each case is a header that
// a slightly stricter comparison would turn away.
TEST_F(NotasEntrada, DatesThatPass) {
    struct Caso {
        const char* nome;
        QString modalidade;
        TDateTime documento;
        TDateTime entrada;
        int diasRevenda;
    };
    const std::vector<Caso> casos = {
        {"entry on the day of issue, earlier in the day", "A", EncodeDate(2026, 3, 14) + 0.75,
         EncodeDate(2026, 3, 14) + 0.25, 30},
        {"entry ten days back with ten days allowed", "C", EncodeDate(2026, 3, 4), EncodeDate(2026, 3, 4),
         10},
        {"retroactive entry after the processing date", "T", EncodeDate(2026, 3, 20), EncodeDate(2026, 3, 20),
         0},
    };
    int numero = 900;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Executa(
            QStringLiteral("update GER_REVENDA set DIAS_UTILIZAR_NFRETROATIVA = %1").arg(caso.diasRevenda));
        // A new number for each case, starting at 901, keeps the counter and duplicate rules out
        // of the result.
        NovaCapa(++numero);
        Capa().FieldByName(QStringLiteral("MODALIDADE")).SetAsString(caso.modalidade);
        Capa().FieldByName(QStringLiteral("DTA_DOCUMENTO")).SetAsDateTime(caso.documento);
        Capa().FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA")).SetAsDateTime(caso.entrada);
        EXPECT_NO_THROW(Capa().Post());
        EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = %1").arg(numero)), 1);
    }
}

// A note numbered by the system gets its customer-service contact as its number; a later change of
// supplier or department reaches the contact; both posts are audited.
TEST_F(NotasEntrada, PreNoteOpensItsContactAndHeaderChangesAreAudited) {
    // With this flag set, the number comes from the contact opened during the post, not from the
    // typed value.
    notas->imprime_nota = true;
    NovaCapa(0);
    Capa().FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).Clear();
    Capa().FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).Clear();
    Capa().Post();
    const QStringList capa = Linhas(QStringLiteral(
        "select NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, CONTATO, CANCELAR, CONTADOR from FAT_MOVIMENTO_CAPA"));
    ASSERT_EQ(capa.size(), 1);
    // CONTATO is the third column of the query above, so section 2, counted from 0. The number
    // cannot be known beforehand, as the demo data has contacts too, so it is read here and used
    // in the checks that follow.
    const QString contato = capa[0].section(QLatin1Char('|'), 2, 2);
    EXPECT_EQ(capa[0], contato + QStringLiteral("|EP|") + contato + QStringLiteral("|C|0"));
    // The note's own contact; the demo has contacts of its own.
    const QString doContato = QStringLiteral(" from CAC_CONTATO where CONTATO = ") + contato;
    EXPECT_EQ(Linhas(QStringLiteral("select DES_CONTATO, CLIENTE, DEPARTAMENTO") + doContato),
              QStringList{QStringLiteral("NOTA FISCAL ENTRADA|505|10")});
    // The audit key is company, branch, number, series, transaction type and counter, joined by
    // hyphens. The insert must be logged with the number and series the rules gave, although both
    // fields were empty when Post was called.
    const QString chave = QStringLiteral("1-1-%1-EP-P21-0").arg(contato);
    EXPECT_TRUE(Auditoria().contains(QStringLiteral("I|FAT_MOVIMENTO_CAPA|EMPRESA|1|") + chave));

    Capa().Edit();
    Capa().FieldByName(QStringLiteral("CLIENTE")).SetAsInteger(504);
    Capa().FieldByName(QStringLiteral("DEPARTAMENTO")).SetAsInteger(20);
    Capa().Post();
    EXPECT_EQ(Linhas(QStringLiteral("select CLIENTE, DEPARTAMENTO") + doContato),
              QStringList{QStringLiteral("504|20")});
    const QStringList auditoria = Auditoria();
    // An edit leaves one audit line per changed field, with the new value, all under the same key.
    EXPECT_TRUE(auditoria.contains(QStringLiteral("A|FAT_MOVIMENTO_CAPA|CLIENTE|504|") + chave));
    EXPECT_TRUE(auditoria.contains(QStringLiteral("A|FAT_MOVIMENTO_CAPA|DEPARTAMENTO|20|") + chave));

    Capa().Delete();
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_CAPA")), 0);
    // Counts audit headers of type E directly, so the check holds whether or not a delete writes
    // any items.
    EXPECT_EQ(Conta(QStringLiteral(
                  "GER_LOG_CADASTROS where TIPO_ALTERACAO = 'E' and TABELA = 'FAT_MOVIMENTO_CAPA'")),
              1);
}

// Every audited post of a header carries that header's key as it stands at the post: another
// header's, or its own key changed by an edit, is never the key of the one before.
TEST_F(NotasEntrada, EachHeaderPostIsAuditedUnderItsOwnKey) {
    PostaCapa(48213);
    PostaCapa(48214);
    // Each edit finds its header again by number, so the current row moves between the two notes;
    // a key kept from an earlier post would show up under the wrong number.
    const auto edita = [this](int numero, const char* campo, const QString& valor) {
        ASSERT_TRUE(Capa().Locate(QStringLiteral("NUMERO_NOTA_FISCAL"), numero));
        Capa().Edit();
        Capa().FieldByName(QString::fromLatin1(campo)).SetAsString(valor);
        Capa().Post();
    };
    edita(48213, "TOT_NOTA_FISCAL", QStringLiteral("10"));
    edita(48214, "TOT_NOTA_FISCAL", QStringLiteral("20"));
    // Changes a field of the key itself. The audit line of this very edit already has series 2 in
    // its key, and so does the edit after it.
    edita(48214, "SERIE_NOTA_FISCAL", QStringLiteral("2"));
    edita(48214, "TOT_NOTA_FISCAL", QStringLiteral("30"));
    // The whole list is compared in the order of the log, so a missing, extra or misplaced audit
    // line fails as well. An insert shows as a single line, that of EMPRESA.
    EXPECT_EQ(Auditoria(), (QStringList{
                               QStringLiteral("I|FAT_MOVIMENTO_CAPA|EMPRESA|1|1-1-48213-1-P21-0"),
                               QStringLiteral("I|FAT_MOVIMENTO_CAPA|EMPRESA|1|1-1-48214-1-P21-0"),
                               QStringLiteral("A|FAT_MOVIMENTO_CAPA|TOT_NOTA_FISCAL|10|1-1-48213-1-P21-0"),
                               QStringLiteral("A|FAT_MOVIMENTO_CAPA|TOT_NOTA_FISCAL|20|1-1-48214-1-P21-0"),
                               QStringLiteral("A|FAT_MOVIMENTO_CAPA|SERIE_NOTA_FISCAL|2|1-1-48214-2-P21-0"),
                               QStringLiteral("A|FAT_MOVIMENTO_CAPA|TOT_NOTA_FISCAL|30|1-1-48214-2-P21-0"),
                           }));
}

// Each header edit leaves its contact with the header's supplier and department, whatever the
// contact held before; a contact that already agrees is neither written nor audited.
TEST_F(NotasEntrada, HeaderEditBringsItsContactToTheHeader) {
    notas->imprime_nota = true;
    // With the flag set the post opens a contact with supplier 505 and department 10, and its
    // number is stored in the header, where the later queries find it.
    NovaCapa(0);
    Capa().Post();
    struct Caso {
        const char* contatoAntes;  // CLIENTE, DEPARTAMENTO set on the contact before the edit
        int cliente;
        int departamento;
        const char* contatoDepois;
        int auditorias;  // audit headers of the contact written by the edit
    };
    // In the first case header and contact already agree, so no audit is expected. After the third
    // case the header holds 504 and 20, and the last three set the same values again: the header's
    // supplier and department do not change there, only the contact differs. The rule must
    // therefore compare with the contact, not with the header's old values. A null in the contact
    // counts as a difference.
    const Caso casos[] = {{"505, 10", 505, 10, "505|10", 0},  {"505, 10", 505, 20, "505|20", 1},
                          {"505, 20", 504, 20, "504|20", 1},  {"504, 10", 504, 20, "504|20", 1},
                          {"null, 20", 504, 20, "504|20", 1}, {"504, null", 504, 20, "504|20", 1}};
    // The note's own contact; the demo has contacts of its own.
    const QString daNota = QStringLiteral(" where CONTATO = (select CONTATO from FAT_MOVIMENTO_CAPA)");
    int valor = 0;
    for (const Caso& caso : casos) {
        const QString antes = QString::fromLatin1(caso.contatoAntes);
        // Writes the case's starting values as SQL text, which is how the word null becomes a real
        // null. Going by SQL leaves no audit line, so only the edit can raise the count.
        Executa((QStringLiteral("update CAC_CONTATO set CLIENTE = %1, DEPARTAMENTO = %2") + daNota)
                    .arg(antes.section(QLatin1Char(','), 0, 0), antes.section(QLatin1Char(','), 1, 1)));
        const int auditadas = Conta(QStringLiteral("GER_LOG_CADASTROS where TABELA = 'CAC_CONTATO'"));
        Capa().Edit();
        Capa().FieldByName(QStringLiteral("CLIENTE")).SetAsInteger(caso.cliente);
        Capa().FieldByName(QStringLiteral("DEPARTAMENTO")).SetAsInteger(caso.departamento);
        // A new total each time makes every edit a real change of the header, even where supplier
        // and department stay the same.
        Capa().FieldByName(QStringLiteral("TOT_NOTA_FISCAL")).SetAsFloat(++valor);
        Capa().Post();
        EXPECT_EQ(Linhas(QStringLiteral("select CLIENTE, DEPARTAMENTO from CAC_CONTATO") + daNota),
                  QStringList{QString::fromLatin1(caso.contatoDepois)})
            << caso.contatoAntes;
        // Audit headers add up over the cases, so the number from before the edit is taken away.
        EXPECT_EQ(Conta(QStringLiteral("GER_LOG_CADASTROS where TABELA = 'CAC_CONTATO'")) - auditadas,
                  caso.auditorias)
            << caso.contatoAntes;
    }
}

// A contact the caller has just made in its open transaction is taken as made by the header edits
// that follow; once the connection writes a contact again it is read (a server's always is), and an
// edit still brings it to the header.
TEST_F(NotasEntrada, AContactJustMadeIsTakenAsMadeUntilTheConnectionWritesAContact) {
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    int lidas = 0;
    conexao.OnTrace = [&lidas](const QString& sql) {
        // Matches the pair's own read of a contact, which goes on with EMPRESA after the where.
        // This test's query in doContato continues with CONTATO, so it is not counted.
        lidas += sql.startsWith(QLatin1String("select CLIENTE, DEPARTAMENTO from CAC_CONTATO where EMPRESA"));
    };
    conexao.StartTransaction();
    PostaCapa(1130);
    conexao.Execute(QStringLiteral(
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DEPARTAMENTO) values (1, "
        "1, 990001, 505, 10)"));
    // Tells the module what the contact holds. The values must be those just inserted, because the
    // first edits rely on them without reading the row.
    notas->ContatoFeito(990001, 505, 10);
    const bool servidor = TTestDatabase::OnFirebird();
    const QString doContato =
        QStringLiteral("select CLIENTE, DEPARTAMENTO from CAC_CONTATO where CONTATO = 990001");
    const struct {
        const char* escrita;  // the run's own write of the contact before the edit, if any
        int departamento;
        int lidas;
        int lidasNoServidor;
        const char* contato;
    } edicoes[] = {
        {nullptr, 10, 0, 1, "505|10"},
        {nullptr, 20, 0, 2, "505|20"},
        {nullptr, 20, 1, 3, "505|20"},
        {"update CAC_CONTATO set CLIENTE = 504 where CONTATO = 990001", 20, 2, 4, "505|20"},
    };
    double total = 0;
    for (const auto& edicao : edicoes) {
        if (edicao.escrita) {
            conexao.Execute(QString::fromLatin1(edicao.escrita));
        }
        Capa().Edit();
        Capa().FieldByName(QStringLiteral("CONTATO")).SetAsInteger(990001);
        Capa().FieldByName(QStringLiteral("DEPARTAMENTO")).SetAsInteger(edicao.departamento);
        Capa().FieldByName(QStringLiteral("TOT_NOTA_FISCAL")).SetAsFloat(++total);
        Capa().Post();
        EXPECT_EQ(lidas, servidor ? edicao.lidasNoServidor : edicao.lidas) << total;
        // Read through the same connection, because the transaction is still open and its changes
        // are not committed.
        auto linha = conexao.OpenCursor(doContato);
        ASSERT_TRUE(linha->Next());
        EXPECT_EQ(linha->Value(0).toString() + QLatin1Char('|') + linha->Value(1).toString(),
                  QString::fromLatin1(edicao.contato))
            << total;
    }
    conexao.Commit();
    // What the module knows of the contact belongs to the transaction that made it, so it is
    // dropped once that transaction ends.
    notas->EsqueceContatoFeito();
    conexao.OnTrace = nullptr;
}

// Unsound handling of the original that this pair does not repeat, one case each.
TEST_F(NotasEntrada, PostsNeverLeaveHalfWrittenRows) {
    // A closed header's edit is refused with a message, not silently dropped.
    CapaGravada(1000, 0, QStringLiteral("F"));
    // The closed header was written by SQL, so the set is opened afresh to hold it before Locate
    // looks for it.
    Capa().Close();
    Capa().Open();
    ASSERT_TRUE(Capa().Locate(QStringLiteral("NUMERO_NOTA_FISCAL"), 1000));
    Capa().Edit();
    Capa().FieldByName(QStringLiteral("VAL_FRETE")).SetAsFloat(10);
    EXPECT_THROW(Capa().Post(), EAbort);
    EXPECT_EQ(dialogos.Last().Message.Text, "Nota fiscal consolidada ou cancelada não pode ser alterada.");
    EXPECT_EQ(Capa().State(), dsEdit);
    Capa().Cancel();
    // The stored freight is still null and no audit was written, so the refusal came before
    // anything was kept.
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_CAPA where VAL_FRETE is null")), 1);
    EXPECT_TRUE(Auditoria().isEmpty());

    // A failed operation insert stops the post: no header, no numbers drawn, no other row.
    Executa(QStringLiteral("insert into GER_OPERACAO (EMPRESA, REVENDA, OPERACAO) values (1, 1, 1)"));
    NovaCapa(1001);
    // The row inserted above already holds operation 1, the first number the post draws, so its
    // own insert into GER_OPERACAO fails on the key.
    EXPECT_THROW(Capa().Post(), EAbort);
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    EXPECT_EQ(Capa().State(), dsInsert);
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1001")), 0);
    EXPECT_EQ(Conta(QStringLiteral("FAT_OPERACAO")), 0);
    // The drawing of the numbers is undone with the post, so no number is lost to a failed
    // attempt.
    EXPECT_EQ(Conta(QStringLiteral("GER_NUMERADOR where TABELA in ('GER_OPERACAO', 'FAT_OPERACAO')")), 0);
    // The error log is the one thing that stays: its line must survive the undoing of the rest.
    EXPECT_EQ(Conta(QStringLiteral("GER_LOG_ERRO where MENSAGEM = 'Erro ao incluir operação.'")), 1);
    Capa().Cancel();

    // Every counter of the key in use: a clear error, and nothing written.
    Executa(QStringLiteral("delete from GER_OPERACAO"));
    // Fills counters 0 to 99998 in one statement. They belong to supplier 1, so the post for 505
    // is no duplicate and reaches the counter search. Counter 99999 remains unused, yet the post
    // must be refused: the search ends at 99998, as the message says.
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
                           "CONTADOR, CLIENTE) select 1, 1, 1002, '1', 'P21', I, 1 from ") +
            Numeros() + QStringLiteral(" N where I < 99999"));
    NovaCapa(1002);
    EXPECT_THROW(Capa().Post(), EAbort);
    EXPECT_EQ(dialogos.Last().Message.Text,
              "Não há contador livre para esta nota fiscal: os contadores de 0 a 99998 já estão em uso.");
    EXPECT_EQ(Conta(QStringLiteral("GER_OPERACAO")), 0);
    Capa().Cancel();
}

// Without a user at the screen a refused apply is the caller's error, not a dialog.
TEST_F(NotasEntrada, RefusedApplyOfARunWithoutUserRaisesItsError) {
    PostaCapa(1100);
    const TDialogMode anterior = Dialogs().Mode();
    // The log file is named before the switch, so it is in place when headless mode begins.
    Dialogs().SetHeadlessLogFile(banco.Folder() + QStringLiteral("/logeis.txt"));
    Dialogs().SetMode(TDialogMode::Headless);
    // The row goes from the table but stays in the client dataset, so the edit can be made and its
    // update then finds no row to change.
    Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA"));
    Capa().Edit();
    Capa().FieldByName(QStringLiteral("VAL_FRETE")).SetAsFloat(10);
    // EDatabaseError, not the silent EAbort that follows a dialog: a run without a user has to
    // learn the reason from the exception.
    EXPECT_THROW(Capa().Post(), EDatabaseError);
    // The mode is put back before the remaining checks, as it is shared and would otherwise reach
    // whatever runs next.
    Dialogs().SetMode(anterior);
    EXPECT_EQ(Capa().State(), dsEdit);
    // The rules' audit went with the refused row.
    EXPECT_EQ(Conta(QStringLiteral("GER_LOG_CADASTROS where TIPO_ALTERACAO = 'A'")), 0);
    Capa().Cancel();
}

// A refused header edit inside the caller's transaction: its own savepoint undoes its audit and the
// caller goes on with its earlier row; a caller whose transaction is all or nothing gives it no
// savepoint, gets the error and, undoing its transaction, keeps nothing of the post either.
TEST_F(NotasEntrada, ARefusedPostInsideTheCallersTransactionLeavesNothingOfItself) {
    PostaCapa(1110);
    const TDialogMode anterior = Dialogs().Mode();
    Dialogs().SetHeadlessLogFile(banco.Folder() + QStringLiteral("/logeis.txt"));
    Dialogs().SetMode(TDialogMode::Headless);
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    int pontos = 0;
    conexao.OnTrace = [&pontos](const QString& sql) {
        // Counts the statements that name the post's savepoint, both setting it and going back to
        // it, so the checks ask for none or more than none and not for an exact number.
        pontos += sql.contains(QLatin1String("NOTAS_ENTRADA_POST"));
    };
    // Counts on the caller's own connection, where rows not yet committed can be seen; Conta is
    // used here once the transaction has ended. A query without a row gives -1, which equals none
    // of the expected counts.
    const auto contaNaTransacao = [&conexao](const QString& tabela) {
        auto cursor = conexao.OpenCursor(QStringLiteral("select count(*) from ") + tabela);
        return cursor->Next() ? cursor->Value(0).toInt() : -1;
    };
    const QString auditoria = QStringLiteral("GER_LOG_CADASTROS where TIPO_ALTERACAO = 'A'");
    const QString doChamador = QStringLiteral("FAT_VIA_TRANSPORTE where VIA_TRANSPORTE = 98");
    // Taken away before the loop, so the header's update fails in both rounds, once with a
    // savepoint and once without.
    Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA"));
    for (const bool tudoOuNada : {false, true}) {
        pontos = 0;
        conexao.StartTransaction();
        conexao.Execute(
            QStringLiteral("insert into FAT_VIA_TRANSPORTE (VIA_TRANSPORTE, DES_VIA_TRANSPORTE) values (98, "
                           "'Do chamador')"));
        notas->TransacaoTudoOuNada = tudoOuNada;
        Capa().Edit();
        Capa().FieldByName(QStringLiteral("VAL_FRETE")).SetAsFloat(10);
        EXPECT_THROW(Capa().Post(), EDatabaseError) << tudoOuNada;
        notas->TransacaoTudoOuNada = false;
        Capa().Cancel();
        // Cancel ends the edit, and CancelUpdates drops any change still waiting to be applied, so
        // the second round starts from the same clean row.
        Capa().CancelUpdates();
        if (tudoOuNada) {
            EXPECT_EQ(pontos, 0);
            // Without a savepoint the audit of the refused edit is still in the transaction at
            // this point. The caller's rollback has to remove it, along with the caller's own
            // transport row.
            EXPECT_GT(contaNaTransacao(auditoria), 0);
            conexao.Rollback();
            EXPECT_EQ(Conta(doChamador), 0);
        } else {
            EXPECT_GT(pontos, 0);
            // Here the savepoint has already undone the audit, while the caller's earlier row is
            // untouched and survives the commit.
            EXPECT_EQ(contaNaTransacao(auditoria), 0);
            conexao.Commit();
            EXPECT_EQ(Conta(doChamador), 1);
            // The next round inserts transport 98 again, so the committed row must go first.
            Executa(QStringLiteral("delete from ") + doChamador);
        }
        EXPECT_EQ(Conta(auditoria), 0) << tudoOuNada;
    }
    conexao.OnTrace = nullptr;
    Dialogs().SetMode(anterior);
}

// The DL variant: a linked note's dependent rows and the note go together or not at all.
TEST_F(NotasEntrada, DlDeleteClearsDependentRowsWithTheHeaderOrNothing) {
    // Builds a linked note by SQL: the header, one row tying it to service request 77 and one
    // salesperson row. Each note therefore starts with two dependent rows, the number dependentes
    // is compared with.
    const auto prepara = [this](int numero) {
        Executa(
            QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS) values (1, 1, %1, "
                           "'DL', 'P21', 0, 505, 'A')")
                .arg(numero));
        Executa(
            QStringLiteral("insert into OFI_NF_REMESSA_REQ_SERVTERC (EMPRESA, REVENDA, NRO_REQUISICAO_SERV, "
                           "NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, TIPO_REMESSA) "
                           "values (1, 1, 77, %1, 'DL', 'P21', 0, 'E')")
                .arg(numero));
        Executa(
            QStringLiteral("insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, VENDEDOR) values (1, 1, %1, 'DL', "
                           "'P21', 0, 3)")
                .arg(numero));
    };
    const auto dependentes = [this](int numero) {
        return Conta(
                   QStringLiteral("OFI_NF_REMESSA_REQ_SERVTERC where NUMERO_NOTA_FISCAL = %1").arg(numero)) +
               Conta(QStringLiteral("FAT_NOTAS_VENDEDOR where NUMERO_NOTA_FISCAL = %1").arg(numero));
    };
    prepara(1200);
    prepara(1201);
    TClientDataSet& dl = *notas->cdsNFEntradaConDL;
    // Opened after both notes are written, so that the set holds them.
    dl.Open();

    ASSERT_TRUE(dl.Locate(QStringLiteral("NUMERO_NOTA_FISCAL"), 1200));
    dl.Delete();
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1200")), 0);
    EXPECT_EQ(dependentes(1200), 0);
    EXPECT_EQ(Conta(QStringLiteral("GER_LOG_CADASTROS where TIPO_ALTERACAO = 'E'")), 1);

    // The header's delete is refused (another user changed the row): its dependent rows stay.
    ASSERT_TRUE(dl.Locate(QStringLiteral("NUMERO_NOTA_FISCAL"), 1201));
    // The counter is part of the key, so the delete, which still looks for counter 0, finds no
    // header. The dependent rows keep counter 0 and do match, so their removal has to be undone
    // along with the failed delete.
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTADOR = 1 where NUMERO_NOTA_FISCAL = 1201"));
    dl.Delete();
    // The refused delete must not stay pending in the set; the row is back in it, as the next
    // check shows.
    EXPECT_EQ(dl.ChangeCount(), 0);
    EXPECT_TRUE(dl.Locate(QStringLiteral("NUMERO_NOTA_FISCAL"), 1201));
    EXPECT_EQ(dependentes(1201), 2);
    // Still the one delete audit of note 1200: the refused delete leaves none.
    EXPECT_EQ(Conta(QStringLiteral("GER_LOG_CADASTROS where TIPO_ALTERACAO = 'E'")), 1);
}

// Posting a DL note writes a link to the service request open in cdsRemessaTerceiros. Two notes
// are posted with the same request open, and only the first gets a link.
TEST_F(NotasEntrada, DlPostLinksTheNoteToTheRequestOnce) {
    Executa(
        QStringLiteral("insert into OFI_REQUISICAO_SERVTERC (EMPRESA, REVENDA, NRO_REQUISICAO_SERV, "
                       "FORNECEDOR, SITUACAO) values (1, 1, 77, 505, 'A')"));
    // The request set must be open on request 77 before the notes are posted, since nothing in the
    // notes themselves names the request.
    TClientDataSet& remessa = *notas->cdsRemessaTerceiros;
    remessa.Params.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    remessa.Params.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(1);
    remessa.Params.ParamByName(QStringLiteral("NRO_REQUISICAO_SERV")).SetAsInteger(77);
    remessa.Open();
    ASSERT_EQ(remessa.RecordCount(), 1);
    TClientDataSet& dl = *notas->cdsNFEntradaConDL;
    dl.Open();
    for (int numero : {1300, 1301}) {
        dl.Insert();
        dl.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
        dl.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(1);
        dl.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).SetAsInteger(numero);
        dl.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).SetAsString(QStringLiteral("DL"));
        dl.FieldByName(QStringLiteral("TIPO_TRANSACAO")).SetAsString(QStringLiteral("P21"));
        dl.FieldByName(QStringLiteral("CLIENTE")).SetAsInteger(505);
        dl.FieldByName(QStringLiteral("MODALIDADE")).SetAsString(QStringLiteral("A"));
        dl.Post();
    }
    // The link has the number of the first note, 1300, and type S; note 1301 was posted too but
    // adds no row.
    EXPECT_EQ(Linhas(QStringLiteral("select NRO_REQUISICAO_SERV, NUMERO_NOTA_FISCAL, TIPO_REMESSA from "
                                    "OFI_NF_REMESSA_REQ_SERVTERC")),
              QStringList{QStringLiteral("77|1300|S")});
}

// On SQL Server a query with a sub-select goes with its values written in, quotes doubled and empty
// values included; after the close the designed text returns.
TEST_F(NotasEntrada, SqlServerTextCarriesEveryValueQuoted) {
    TSQLDataSet& sds = notas->Servidor()->DataSetPorNome(QStringLiteral("sdsCodFiscal"));
    const QString desenhado = sds.CommandText();
    // Only the text is examined: the before-open and after-close handlers are called directly and
    // the query is not run, so no SQL Server is needed.
    Aplicacao->BancoDados = QStringLiteral("SQLSERVER");
    // One value of each sort: whole numbers, a text with a quote inside, an empty text and a null.
    // The last two must stay distinct, '' for the one and NULL for the other.
    const std::pair<const char*, QVariant> valores[] = {
        {"Empresa", 1},        {"Revenda", 1}, {"Empresa2", 1},          {"Revenda2", 1},
        {"Transacao", "P'21"}, {"Uf", ""},     {"Categoria", QVariant()}};
    for (const auto& [nome, valor] : valores) {
        sds.Params.ParamByName(QString::fromLatin1(nome)).Value = valor;
    }
    notas->Servidor()->sdsPadraoBeforeOpen(sds);
    const QString texto = sds.CommandText();
    // With the values written into the text no parameter may remain, and a colon left over would
    // mean a marker that was not replaced.
    EXPECT_EQ(sds.Params.Count(), 0);
    EXPECT_FALSE(texto.contains(QLatin1Char(':'))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("/*Transacao*/'P''21'"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("/*Uf*/''"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("/*Categoria*/NULL"))) << texto.toStdString();
    notas->Servidor()->sdsPadraoAfterClose(sds);
    EXPECT_EQ(sds.CommandText(), desenhado);
    // Aplicacao is shared, so the kind of the database really in use is put back before the
    // fixture is torn down.
    Aplicacao->BancoDados = TTestDatabase::Kind();
}

// ValidarMovInterna compares the quantity of each item in the internal movements with that of the
// note and puts every difference in the message, one line per item.
TEST_F(NotasEntrada, InternalMovementsAreComparedWithTheNoteItems) {
    Executa(
        QStringLiteral("insert into PEC_MOV_INTERNA (EMPRESA, REVENDA, MOVIMENTO, ITEM_ESTOQUE, QUANTIDADE, "
                       "STATUS_ENTRADA) values (1, 1, 1, 1, 5, 'P')"));
    Executa(
        QStringLiteral("insert into PEC_MOV_INTERNA (EMPRESA, REVENDA, MOVIMENTO, ITEM_ESTOQUE, QUANTIDADE, "
                       "STATUS_ENTRADA) values (1, 1, 2, 3, 4, 'P')"));
    CapaGravada(1400, 0);
    // The tuples are order, item and quantity. Item 1 has 3 against 5 moved, so 2 are missing;
    // item 2 has 7 and no movement, so all 7 are left over; item 3 has 4 against 4 and must not be
    // mentioned.
    for (const auto& [ordem, item, quantidade] :
         {std::tuple{1, 1, 3}, std::tuple{2, 2, 7}, std::tuple{3, 3, 4}}) {
        Executa(
            QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE) "
                           "values (1, 1, 1400, '1', 'P21', 0, %1, %2, %3)")
                .arg(ordem)
                .arg(item)
                .arg(quantidade));
    }
    // The message names items by their public code, so the codes of items 1 and 2 are read from
    // the stock table instead of being written here.
    const QStringList publicos = Linhas(QStringLiteral(
        "select ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE where EMPRESA = 1 and ITEM_ESTOQUE in (1, 2) order by "
        "ITEM_ESTOQUE"));
    ASSERT_EQ(publicos.size(), 2);
    QString mensagem;
    EXPECT_FALSE(
        notas->ValidarMovInterna(1, 1, 1400, QStringLiteral("1"), QStringLiteral("P21"), 0, mensagem));
    // Each line starts with its line break, so the message begins with one; the items come in the
    // order 1, 2.
    EXPECT_EQ(mensagem, QStringLiteral("\r\nPara item ") + publicos[0] +
                            QStringLiteral(" faltou 2 na NF Entrada") + QStringLiteral("\r\nPara item ") +
                            publicos[1] + QStringLiteral(" sobrou 7 na NF Entrada"));
}

TEST_F(NotasEntrada, VerificaLogFindsTheProcessOfTheBranch) {
    Executa(
        QStringLiteral("insert into GMC_LOG (EMPRESA, REVENDA, DTA_PROCESSO, IDENTIFICACAO) values (1, 1, "
                       "TO_DATE('10/03/2026 08:30:00', 'DD/MM/YYYY HH24:MI:SS'), 'PEDIDOS')"));
    const TDateTime momento = EncodeDate(2026, 3, 10) + EncodeTime(8, 30, 0, 0);
    EXPECT_TRUE(notas->VerificaLog(QStringLiteral("PEDIDOS"), momento));
    // Adding 1 to a TDateTime moves it by one day: the same time on 11 March has no entry.
    EXPECT_FALSE(notas->VerificaLog(QStringLiteral("PEDIDOS"), momento + 1));
    EXPECT_FALSE(notas->VerificaLog(QStringLiteral("ESTOQUE"), momento));
}

}  // namespace
