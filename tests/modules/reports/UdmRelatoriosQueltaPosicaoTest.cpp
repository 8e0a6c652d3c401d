// The position of receivables and payables over titles given as literal rows of the caller's
// SELECT, and the managerial vehicle stock over literal rows too.
#include <gtest/gtest.h>

#include <QStringList>
#include <map>
#include <memory>

#include "modules/reports/UdmRelatoriosQuelta.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"

namespace {

// One title as the caller's query returns it: every column the position reads, with overrides.
QString Titulo(const std::map<QString, QString>& valores) {
    // Each value is SQL text, so strings carry their own quotes and dates are TO_DATE calls. A
    // vector keeps the order fixed, which matters because UNION ALL matches columns by position.
    // Left alone, the defaults describe an open title of 100 due on 20 January 2024.
    static const std::vector<std::pair<QString, QString>> padrao = {
        {QStringLiteral("EMPRESA"), QStringLiteral("1")},
        {QStringLiteral("REVENDA"), QStringLiteral("1")},
        {QStringLiteral("TITULO"), QStringLiteral("953001")},
        {QStringLiteral("DUPLICATA"), QStringLiteral("'1'")},
        {QStringLiteral("CLIENTE"), QStringLiteral("7")},
        {QStringLiteral("TIPO"), QStringLiteral("'CR'")},
        {QStringLiteral("STATUS"), QStringLiteral("'AB'")},
        {QStringLiteral("VAL_TITULO"), QStringLiteral("100")},
        {QStringLiteral("VAL_PAGAMENTO"), QStringLiteral("0")},
        {QStringLiteral("VAL_DEVOLUCAO"), QStringLiteral("0")},
        {QStringLiteral("VAL_DEVOLUCAO_CHEQUE"), QStringLiteral("0")},
        {QStringLiteral("DTA_DEVOLUCAO_CHEQUE"), QStringLiteral("NULL")},
        {QStringLiteral("USA_VALOR_NEGOCIADO"), QStringLiteral("'N'")},
        {QStringLiteral("VAL_PAGTO_NG"), QStringLiteral("0")},
        {QStringLiteral("DTA_EMISSAO"), QStringLiteral("TO_DATE('01/12/2023', 'DD/MM/YYYY')")},
        {QStringLiteral("DTA_VENCIMENTO"), QStringLiteral("TO_DATE('20/01/2024', 'DD/MM/YYYY')")},
        {QStringLiteral("DTA_CONTABIL"), QStringLiteral("TO_DATE('02/12/2023', 'DD/MM/YYYY')")},
        {QStringLiteral("CODIGO_RESUMO"), QStringLiteral("'A'")},
        {QStringLiteral("DESCRICAO_RESUMO"), QStringLiteral("'Resumo'")},
        {QStringLiteral("DEPARTAMENTO"), QStringLiteral("1")},
        {QStringLiteral("NOME_DEPARTAMENTO"), QStringLiteral("'Pecas'")},
        {QStringLiteral("BANCO"), QStringLiteral("1")},
        {QStringLiteral("DES_BANCO"), QStringLiteral("'Banco'")},
        {QStringLiteral("AGENCIA"), QStringLiteral("10")},
        {QStringLiteral("NOME_CLIENTE"), QStringLiteral("'Serra Azul'")},
        {QStringLiteral("CGCCPF"), QStringLiteral("'12345678000199'")},
        {QStringLiteral("VENDEDOR"), QStringLiteral("3")},
        {QStringLiteral("NOME_VENDEDOR"), QStringLiteral("'Vendedor'")},
        {QStringLiteral("ORIGEM"), QStringLiteral("1")},
        {QStringLiteral("NOME_ORIGEM"), QStringLiteral("'Origem'")},
        {QStringLiteral("TIPO_COBRANCA"), QStringLiteral("'C'")},
        {QStringLiteral("DES_TIPO_COBRANCA"), QStringLiteral("'Carteira'")},
        {QStringLiteral("NOME_REVENDA"), QStringLiteral("'Matriz'")},
        {QStringLiteral("DES_TIPO"), QStringLiteral("'Receber'")},
        {QStringLiteral("CONDICAO"), QStringLiteral("1")},
        {QStringLiteral("DES_CONDICAO"), QStringLiteral("'A vista'")},
        {QStringLiteral("NOSSONUMERO"), QStringLiteral("'NN1'")},
        {QStringLiteral("DES_LOCAL"), QStringLiteral("'Local'")},
        {QStringLiteral("PLANO_CONTRATO"), QStringLiteral("NULL")},
        {QStringLiteral("OPERACAO"), QStringLiteral("5")},
        {QStringLiteral("PREVISAO"), QStringLiteral("'N'")},
    };
    QStringList colunas;
    // Starts as a copy of all overrides and loses each one that has a default; what remains are
    // additional columns.
    std::map<QString, QString> extras = valores;
    for (const auto& [nome, valor] : padrao) {
        const auto outro = valores.find(nome);
        // An override replaces the value but keeps the column's place.
        colunas.append((outro == valores.end() ? valor : outro->second) + QLatin1Char(' ') + nome);
        extras.erase(nome);
    }
    // Columns the position reads only when asked.
    for (const auto& [nome, valor] : extras) {
        // Additional columns go at the end, in name order. Titles joined in one query must
        // therefore all give the same ones, or the column counts of the selects would differ.
        colunas.append(valor + QLatin1Char(' ') + nome);
    }
    return QStringLiteral("select ") + colunas.join(QStringLiteral(", ")) + QStringLiteral(" from DUAL");
}

QString Consulta(const std::vector<std::map<QString, QString>>& titulos, const QString& ordem = QString()) {
    QStringList partes;
    for (const auto& titulo : titulos) {
        partes.append(Titulo(titulo));
    }
    // UNION ALL keeps repeated rows, so a test can hand the same title over twice. A list with one
    // empty map gives a single title made of the defaults.
    return partes.join(QStringLiteral(" union all ")) + ordem;
}

QString Data(const char* ddmmyyyy) {
    // Returns SQL text, not a date value, ready to be used as a column override.
    return QStringLiteral("TO_DATE('%1', 'DD/MM/YYYY')").arg(QLatin1String(ddmmyyyy));
}

// Runs the position and stock reports over rows written as literals in the SQL itself, so no
// stored titles or vehicles are needed. Titulo builds one select, Consulta joins several, Posicao
// passes the query to the report, and Colunas turns the returned packet into short strings to
// compare. Rows of kind "G" are single titles and rows of kind "R" are group totals. The text of a
// failure comes back in the shared member erro, so it has to be checked before the next call.
class PosicaoTitulosTest : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // The processing date is two days after the reference date of 8 January used by Posicao.
        // Tests can thus place an event between the two.
        Aplicacao->DataProcessamento = EncodeDate(2024, 1, 10);
        relatorios = std::make_unique<TdmRelatoriosQuelta>();
    }
    void TearDown() override {
        relatorios.reset();
        ConexaoDeTeste::TearDown();
    }
    // Reference date 8 January 2024, a Monday; buckets of 30, 60, 90 and 120 days.
    TDataPacket Posicao(const QString& comando, bool somenteResumo = false, bool fimDeSemana = true,
                        int quebras = 0, const QString& codigos = QString()) {
        // Only the arguments that several tests vary are parameters of this helper. The cheque
        // filters and the alternative columns stay switched off here, so the test for those calls
        // PosicaoTitulos directly.
        return relatorios->PosicaoTitulos(somenteResumo, comando, quebras, codigos, 0, 0, false, false, 1,
                                          EncodeDate(2024, 1, 8), 30, 60, 90, 120, erro, fimDeSemana, false);
    }
    // Rows of the packet, the columns named joined by "|".
    static QStringList Colunas(const TDataPacket& pacote, const QString& tipoRegistro,
                               std::initializer_list<const char*> nomes) {
        // The packet is loaded into a dataset of its own, which leaves the report module's
        // datasets untouched.
        TClientDataSet linhas;
        linhas.SetData(pacote);
        QStringList resultado;
        for (linhas.First(); !linhas.Eof(); linhas.Next()) {
            // Title rows and total rows share one packet, so the other kind is skipped. The
            // packet's row order is kept, and the tests rely on it.
            if (linhas.FieldByName(QStringLiteral("TIPO_REGISTRO")).AsString() != tipoRegistro) {
                continue;
            }
            QStringList valores;
            for (const char* nome : nomes) {
                // A column without a value becomes an empty string, so "0||" means a zero followed
                // by an empty column.
                valores.append(linhas.FieldByName(QLatin1String(nome)).AsString());
            }
            resultado.append(valores.join(QLatin1Char('|')));
        }
        return resultado;
    }

    std::unique_ptr<TdmRelatoriosQuelta> relatorios;
    QString erro;
};

// Five titles of 100, each with a different way to reach its open amount. The first is settled
// (PT) and gives no row. The second has the same 60 paid and 40 returned but is still open, so it
// stays with 100 - 60 - 40 = 0. The cheque was paid, but its return brings the 100 back. The
// fourth shows the negotiated 80 instead of 100. The fifth has no negotiated value and shows 100 -
// 30 = 70.
TEST_F(PosicaoTitulosTest, SettledTitlesChequesAndNegotiatedValues) {
    // Seven days before the reference date, which puts the last two titles in the 30-day overdue
    // bucket.
    const QString vencido = Data("01/01/2024");
    const TDataPacket pacote = Posicao(Consulta({
        {{QStringLiteral("TITULO"), QStringLiteral("953001")}, {QStringLiteral("STATUS"), QStringLiteral("'PT'")},
         {QStringLiteral("VAL_PAGAMENTO"), QStringLiteral("60")}, {QStringLiteral("VAL_DEVOLUCAO"), QStringLiteral("40")}},
        {{QStringLiteral("TITULO"), QStringLiteral("953002")}, {QStringLiteral("VAL_PAGAMENTO"), QStringLiteral("60")},
         {QStringLiteral("VAL_DEVOLUCAO"), QStringLiteral("40")}},
        {{QStringLiteral("TITULO"), QStringLiteral("953003")}, {QStringLiteral("TIPO"), QStringLiteral("'CH'")},
         {QStringLiteral("VAL_PAGAMENTO"), QStringLiteral("100")},
         {QStringLiteral("VAL_DEVOLUCAO_CHEQUE"), QStringLiteral("100")}},
        {{QStringLiteral("TITULO"), QStringLiteral("953004")}, {QStringLiteral("DTA_VENCIMENTO"), vencido},
         {QStringLiteral("USA_VALOR_NEGOCIADO"), QStringLiteral("'S'")},
         {QStringLiteral("VAL_PAGTO_NG"), QStringLiteral("80")}},
        {{QStringLiteral("TITULO"), QStringLiteral("953005")}, {QStringLiteral("DTA_VENCIMENTO"), vencido},
         {QStringLiteral("USA_VALOR_NEGOCIADO"), QStringLiteral("'S'")},
         {QStringLiteral("VAL_PAGAMENTO"), QStringLiteral("30")}},
    }));
    EXPECT_EQ(erro, QString());
    EXPECT_EQ(Colunas(pacote, QStringLiteral("G"),
                      {"TITULO", "TIPO", "AVENCER", "VENCIDO", "CGCCPF", "CLIENTE", "NOME_BANCO", "DTA_EMISSAO"}),
              (QStringList{QStringLiteral("953002|CR|0||12345678000199|7|Banco|01/12/2023"),
                           QStringLiteral("953003|CH|100||12345678000199|7|Banco|01/12/2023"),
                           QStringLiteral("953004|CR||80|12345678000199|7|Banco|01/12/2023"),
                           QStringLiteral("953005|CR||70|12345678000199|7|Banco|01/12/2023")}));
    // The CR group and the CH group, each with its own total.
    EXPECT_EQ(Colunas(pacote, QStringLiteral("R"), {"TIPO", "AVENCER", "VENCIDO", "VENCIDA30"}),
              (QStringList{QStringLiteral("CH|100|0|0"), QStringLiteral("CR|0|150|150")}));
}

TEST_F(PosicaoTitulosTest, WeekendRuleAndAgeingBucketsByGroup) {
    struct TCaso {
        const char* vencimento;
        bool fimDeSemana;
        const char* esperado;  // AVENCER|AVENCER30|VENCIDO|VENCIDA30|VENCIDA60
    };
    // Each case places the title's 10 in one total and in one bucket of that total. The upper
    // limit of a bucket belongs to it: 30 days overdue is still VENCIDA30, and day 31 moves to
    // VENCIDA60.
    const TCaso casos[] = {
        {"06/01/2024", true, "10|10|0|0|0"},   // Saturday before the Monday: still due
        {"06/01/2024", false, "0|0|10|10|0"},  // without the rule: 2 days overdue
        {"05/01/2024", true, "0|0|10|10|0"},   // Friday: 3 days overdue
        {"08/01/2024", false, "10|10|0|0|0"},  // due on the reference date itself
        {"09/12/2023", false, "0|0|10|10|0"},  // 30 days overdue
        {"08/12/2023", false, "0|0|10|0|10"},  // 31 days overdue
    };
    for (const TCaso& caso : casos) {
        // Runs in summary-only mode, so the one title yields a single total row to compare.
        const TDataPacket pacote = Posicao(
            Consulta({{{QStringLiteral("DTA_VENCIMENTO"), Data(caso.vencimento)},
                       {QStringLiteral("VAL_TITULO"), QStringLiteral("10")}}}),
            true, caso.fimDeSemana);
        EXPECT_EQ(Colunas(pacote, QStringLiteral("R"), {"AVENCER", "AVENCER30", "VENCIDO", "VENCIDA30", "VENCIDA60"}),
                  QStringList{QLatin1String(caso.esperado)})
            << caso.vencimento << (caso.fimDeSemana ? " with" : " without") << " the weekend rule";
    }
    // A group whose totals are both zero gives no total row.
    const TDataPacket quitado = Posicao(Consulta({{{QStringLiteral("VAL_PAGAMENTO"), QStringLiteral("100")}}}), true);
    EXPECT_TRUE(Colunas(quitado, QStringLiteral("R"), {"TIPO"}).isEmpty());
}

// Returned cheques only (on or before the reference date), cheques never returned only, or all;
// the accounting date and the identification replace the issue date and the bank reference.
TEST_F(PosicaoTitulosTest, ChequeFiltersAndAlternativeColumns) {
    // All arguments are SQL text, which lets "NULL" stand for a cheque without a return date.
    const auto cheque = [](const char* titulo, const char* devolucao, const char* devolvido) {
        return std::map<QString, QString>{{QStringLiteral("TITULO"), QLatin1String(titulo)},
                                          {QStringLiteral("TIPO"), QStringLiteral("'CH'")},
                                          {QStringLiteral("VAL_DEVOLUCAO_CHEQUE"), QLatin1String(devolucao)},
                                          {QStringLiteral("DTA_DEVOLUCAO_CHEQUE"), QLatin1String(devolvido)}};
    };
    // Against the reference date of 8 January, the first cheque was already returned, the second
    // never was, and the third comes back one day later.
    const QString cheques = Consulta({cheque("953001", "100", "TO_DATE('05/01/2024', 'DD/MM/YYYY')"),
                                      cheque("953002", "0", "NULL"),
                                      cheque("953003", "100", "TO_DATE('09/01/2024', 'DD/MM/YYYY')")});
    struct TCaso {
        bool tipo2;
        bool tipo5;
        QStringList titulos;
    };
    // The third cheque fits neither filter alone: by the reference date it is not yet returned,
    // but it does have a return. It appears only when both flags are set.
    const TCaso casos[] = {
        {false, true, {QStringLiteral("953001")}},
        {true, false, {QStringLiteral("953002")}},
        {true, true, {QStringLiteral("953001"), QStringLiteral("953002"), QStringLiteral("953003")}},
    };
    for (const TCaso& caso : casos) {
        const TDataPacket pacote = relatorios->PosicaoTitulos(false, cheques, 0, QString(), 0, 0, caso.tipo2,
                                                              caso.tipo5, 1, EncodeDate(2024, 1, 8), 30, 60, 90, 120,
                                                              erro, false, false);
        EXPECT_EQ(Colunas(pacote, QStringLiteral("G"), {"TITULO"}), caso.titulos) << caso.tipo2 << caso.tipo5;
    }

    // A title without a tax number keeps it empty instead of failing the whole position.
    const QString identificado = Titulo({{QStringLiteral("IDENTIFICACAO"), QStringLiteral("'ID9'")},
                                         {QStringLiteral("HISTORICO"), QStringLiteral("'Renegociado'")},
                                         {QStringLiteral("CGCCPF"), QStringLiteral("NULL")}});
    // The 2 and the 1 take the place of the two zeros that Posicao passes. DTA_EMISSAO then
    // carries the accounting date, 02/12/2023 instead of 01/12/2023, and NOSSONUMERO carries ID9
    // instead of NN1. The reference date is passed as 0, and none of the columns compared is an
    // amount or an ageing bucket.
    const TDataPacket pacote = relatorios->PosicaoTitulos(false, identificado, 0, QString(), 2, 1, false, false, 0,
                                                          0, 30, 60, 90, 120, erro, false, true);
    EXPECT_EQ(erro, QString());
    EXPECT_EQ(Colunas(pacote, QStringLiteral("G"), {"DTA_EMISSAO", "NOSSONUMERO", "HISTORICO", "CGCCPF"}),
              QStringList{QStringLiteral("02/12/2023|ID9|Renegociado|")});
}

TEST_F(PosicaoTitulosTest, BreaksFillTheirCaptionsKeysAndDescriptions) {
    const QString consulta = Consulta({{}});
    // The code string holds two digits per break: 06 is the seller and 12 would be the second
    // break. With the number of breaks at 1, the second code is ignored and its columns stay
    // empty.
    EXPECT_EQ(Colunas(Posicao(consulta, false, true, 1, QStringLiteral("0612")), QStringLiteral("G"),
                      {"QUEBRA1S", "QUEBRA1", "DESCRICAO_QUEBRA1", "QUEBRA2S", "QUEBRA2"}),
              QStringList{QStringLiteral("Vendedor : 3|0000003|Vendedor||")});
    // The keys are numbers padded with zeros, seven digits for the seller and three for the client
    // here. Padding makes them sort as text in numeric order.
    EXPECT_EQ(Colunas(Posicao(consulta, false, true, 2, QStringLiteral("0610")), QStringLiteral("G"),
                      {"QUEBRA1", "QUEBRA2S", "QUEBRA2", "DESCRICAO_QUEBRA2"}),
              QStringList{QStringLiteral("0000003|Cliente : 7|007|Serra Azul")});
    // Code 02 breaks by due date and 11 by company and branch. The caption shows the date day
    // first, while the key has the year first, so that sorting the text follows the calendar.
    EXPECT_EQ(Colunas(Posicao(consulta, false, true, 2, QStringLiteral("0211")), QStringLiteral("G"),
                      {"QUEBRA1S", "QUEBRA1", "QUEBRA2S", "QUEBRA2", "DESCRICAO_QUEBRA2"}),
              QStringList{QStringLiteral("Data de Vencimento : 20-01-2024|2024-01-20|Empresa/Revenda : 1.1|1.1|Matriz")});
}

TEST_F(PosicaoTitulosTest, TitlesSharingTheStartOfTheirDuplicateAreTotalledApart) {
    // After the reference date of 8 January but before the processing date of 10 January.
    const QString devolvido = Data("09/01/2024");
    // All three rows carry the same title number, so only the duplicate tells them apart, and 101
    // and 102 differ just in the last character.
    const TDataPacket pacote = Posicao(Consulta({
        {{QStringLiteral("DUPLICATA"), QStringLiteral("'101'")}},
        {{QStringLiteral("DUPLICATA"), QStringLiteral("'102'")}, {QStringLiteral("VAL_TITULO"), QStringLiteral("50")}},
        // The same title again, its cheque returned before the processing date: no second row,
        // and the totals count it once.
        {{QStringLiteral("DUPLICATA"), QStringLiteral("'102'")}, {QStringLiteral("VAL_TITULO"), QStringLiteral("50")},
         {QStringLiteral("DTA_DEVOLUCAO_CHEQUE"), devolvido}},
    }));
    EXPECT_EQ(Colunas(pacote, QStringLiteral("G"), {"DUPLICATA", "AVENCER"}),
              (QStringList{QStringLiteral("101|100"), QStringLiteral("102|50")}));
    // 100 + 50; counting the repeated title twice would give 200.
    EXPECT_EQ(Colunas(pacote, QStringLiteral("R"), {"AVENCER"}), QStringList{QStringLiteral("150")});
}

TEST_F(PosicaoTitulosTest, SummaryOnlyFollowsTheQueryOrderAndAFailureKeepsTheConnection) {
    // Wraps the code in quotes, since the override is inserted into the SQL as it stands.
    const auto grupo = [](const char* codigo) {
        return std::map<QString, QString>{{QStringLiteral("CODIGO_RESUMO"), QLatin1Char('\'') + QLatin1String(codigo) +
                                                                                 QLatin1Char('\'')}};
    };
    auto a1 = grupo("A");
    auto b = grupo("B");
    auto a2 = grupo("A");
    // Each row gets its own title number, so that no row is taken for a repetition of another.
    b[QStringLiteral("TITULO")] = QStringLiteral("953002");
    a2[QStringLiteral("TITULO")] = QStringLiteral("953003");
    // Group A comes back after B. The total closes whenever the group changes from one row to the
    // next, so A gets two totals of 100 instead of one of 200. A caller who wants one total per
    // group has to order the query.
    const TDataPacket pacote = Posicao(Consulta({a1, b, a2}), true);
    EXPECT_TRUE(Colunas(pacote, QStringLiteral("G"), {"TITULO"}).isEmpty());
    EXPECT_EQ(Colunas(pacote, QStringLiteral("R"), {"CODIGO_RESUMO", "AVENCER"}),
              (QStringList{QStringLiteral("A|100"), QStringLiteral("B|100"), QStringLiteral("A|100")}));

    // A dataset open on the shared connection stays open; the failure comes back in pErro.
    TClientDataSet& aberto = *relatorios->DataSetPorNome(QStringLiteral("cdsAux"));
    aberto.CommandText = QStringLiteral("select EMPRESA from GER_EMPRESA");
    aberto.Open();
    // A copy taken before the failure, compared at the end to show that the connection's
    // parameters did not change.
    const QStringList parametros = dmConexao->SQLConnection->Params;
    const TDataPacket falhou = Posicao(QStringLiteral("select * from TABELA_QUE_NAO_EXISTE"));
    EXPECT_FALSE(erro.isEmpty());
    // Even after a failure the packet is not null; it just has no rows. The caller has to look at
    // the error text to tell this from an empty result.
    EXPECT_FALSE(falhou.IsNull());
    EXPECT_TRUE(falhou.Rows.empty());
    EXPECT_TRUE(aberto.Active());
    EXPECT_TRUE(dmConexao->SQLConnection->Connected());
    EXPECT_EQ(dmConexao->SQLConnection->Params, parametros);
}

// A vehicle row of the stock query: every column null but those given.
QString Veiculo(const std::map<QString, QString>& valores) {
    // The fixed order keeps the columns aligned when several vehicles are joined with UNION ALL.
    // Unlike in Titulo, a key missing from this list is silently left out of the query, so a new
    // column must be added here first.
    static const char* const nomes[] = {
        "EMPRESA", "REVENDA", "CHASSI", "EMPRESA_NFENTRADA", "REVENDA_NFENTRADA", "VEICULO", "ANO_FABRICACAO",
        "ANO_MODELO", "CATEGORIA", "COMBUSTIVEL", "COR", "DEPARTAMENTO", "DES_CATEGORIA", "DES_COMERCIALIZACAO",
        "DES_COR", "DES_DEPARTAMENTO", "DES_MODELO", "DES_PACOTE", "DES_SITUACAO", "DTA_ENTRADA", "DTA_FAT_FABRICA",
        "DTA_VENDA", "EDICAO", "FRETE_VENDA", "LOCALIZACAO", "MODELO", "DES_FAMILIA_GRUPO", "NOVO_USADO",
        "NUMERO_NOTA_NFENTRADA", "NUMERO_NOTA_NFSAIDA", "PACOTE", "PLACA", "PORTAS", "PRECO_CONCESSIONARIA",
        "PRECO_MINIMO_COMERCIALIZACAO", "PRECO_PUBLICO", "QUILOMETRAGEM", "RESERVADO", "SITUACAO",
        "TIPO_COMERCIALIZACAO", "VAL_CUSTO_CONTABIL", "VAL_PRESENTE_VENDA", "VAL_SEGURO", "EMPRESA_FIN",
        "REVENDA_FIN", "TAXA_PRESTACOES", "PRAZO", "FATOR_PRESTACOES", "CODIGO_FIN", "TABELA_RETORNO"};
    QStringList colunas;
    for (const char* nome : nomes) {
        const auto valor = valores.find(QLatin1String(nome));
        colunas.append((valor == valores.end() ? QStringLiteral("NULL") : valor->second) + QLatin1Char(' ') +
                       QLatin1String(nome));
    }
    return QStringLiteral("select ") + colunas.join(QStringLiteral(", ")) + QStringLiteral(" from DUAL");
}

TEST_F(PosicaoTitulosTest, StockKeepsTheFirstRowOfAChassisAndFinancingOnlyWhenAsked) {
    // Two rows for chassis 9BW953001 with different prices, then one for 9BW953002. Only the very
    // first row has an entry date and a financing term, so the result shows which of the repeated
    // rows was kept.
    const QString comando =
        Veiculo({{QStringLiteral("EMPRESA"), QStringLiteral("1")}, {QStringLiteral("REVENDA"), QStringLiteral("1")},
                 {QStringLiteral("CHASSI"), QStringLiteral("'9BW953001'")},
                 {QStringLiteral("PRECO_PUBLICO"), QStringLiteral("1000.5")},
                 {QStringLiteral("DTA_ENTRADA"), Data("05/01/2024")}, {QStringLiteral("PRAZO"), QStringLiteral("12")}}) +
        QStringLiteral(" union all ") +
        Veiculo({{QStringLiteral("EMPRESA"), QStringLiteral("1")}, {QStringLiteral("REVENDA"), QStringLiteral("1")},
                 {QStringLiteral("CHASSI"), QStringLiteral("'9BW953001'")},
                 {QStringLiteral("PRECO_PUBLICO"), QStringLiteral("2000")}}) +
        QStringLiteral(" union all ") +
        Veiculo({{QStringLiteral("EMPRESA"), QStringLiteral("1")}, {QStringLiteral("REVENDA"), QStringLiteral("1")},
                 {QStringLiteral("CHASSI"), QStringLiteral("'9BW953002'")},
                 {QStringLiteral("PRECO_PUBLICO"), QStringLiteral("3000")}});
    TClientDataSet estoque;
    estoque.SetData(relatorios->EstoqueGerencialVei(comando, QString(), erro));
    EXPECT_EQ(erro, QString());
    // Without the "S" argument the financing columns are absent from the packet altogether, not
    // merely empty.
    EXPECT_EQ(estoque.FindField(QStringLiteral("PRAZO")), nullptr);
    QStringList linhas;
    for (estoque.First(); !estoque.Eof(); estoque.Next()) {
        linhas.append(estoque.FieldByName(QStringLiteral("CHASSI")).AsString() + QLatin1Char('|') +
                      estoque.FieldByName(QStringLiteral("PRECO_PUBLICO")).AsString() + QLatin1Char('|') +
                      estoque.FieldByName(QStringLiteral("DTA_ENTRADA")).AsString());
    }
    // The price 1000,5 comes from the first row; the 2000 of its repetition is dropped. The second
    // chassis has no entry date, so its line ends in an empty column.
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("9BW953001|1000,5|05/01/2024"), QStringLiteral("9BW953002|3000|")}));

    // The same query with "S" brings the term along, and its 12 again comes from the first row of
    // the chassis.
    estoque.SetData(relatorios->EstoqueGerencialVei(comando, QStringLiteral("S"), erro));
    estoque.First();
    EXPECT_EQ(estoque.FieldByName(QStringLiteral("PRAZO")).AsInteger(), 12);

    // The query itself is valid but returns only EMPRESA. The other columns the report needs are
    // missing, so it reports an error and gives back no rows.
    const TDataPacket falhou = relatorios->EstoqueGerencialVei(QStringLiteral("select 1 EMPRESA from DUAL"), {}, erro);
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_TRUE(falhou.Rows.empty());
}

// The position's rows load into the declared report set, whose break and record-kind columns stay
// out of the export picker; the in-memory sets open with their columns, order and formats.
TEST_F(PosicaoTitulosTest, ReportSetsDeclareTheirColumnsAndFormats) {
    TClientDataSet& posicao = *relatorios->DataSetPorNome(QStringLiteral("cdsPosicaoTitulos"));
    // The report set is filled with real output of the position, so its declared columns are
    // checked against the packet the report produces.
    posicao.SetData(Posicao(Consulta({{}})));
    ASSERT_TRUE(posicao.Active());
    EXPECT_EQ(posicao.FieldCount(), 45);
    QStringList ocultos;
    for (int i = 0; i < posicao.FieldCount(); ++i) {
        // The same marker that hides a field in the export picker. QUEBRA1 and QUEBRA2 do not
        // carry it and so are missing from the expected list.
        if (posicao.Fields(i).ConstraintErrorMessage == QLatin1String("NAO MOSTRA")) {
            ocultos.append(posicao.Fields(i).FieldName());
        }
    }
    EXPECT_EQ(ocultos, (QStringList{QStringLiteral("TIPO_REGISTRO"), QStringLiteral("QUEBRA1S"),
                                    QStringLiteral("QUEBRA2S"), QStringLiteral("DESCRICAO_QUEBRA1"),
                                    QStringLiteral("DESCRICAO_QUEBRA2")}));

    TClientDataSet& notas = *relatorios->DataSetPorNome(QStringLiteral("cdsRelGer3"));
    notas.CreateDataSet();
    notas.Append();
    notas.FieldByName(QStringLiteral("QTD_NF")).SetAsInteger(1234);
    notas.FieldByName(QStringLiteral("VLR_NF")).SetAsFloat(1234567.5);
    notas.Post();
    EXPECT_EQ(notas.FieldByName(QStringLiteral("QTD_NF")).DataType(), ftInteger);
    // The display format applies to integer fields too: the stored 1234 stays an integer and only
    // its text gains the thousands point and two decimals.
    EXPECT_EQ(notas.FieldByName(QStringLiteral("QTD_NF")).DisplayText(), QStringLiteral("1.234,00"));
    EXPECT_EQ(notas.FieldByName(QStringLiteral("VLR_NF")).DisplayText(), QStringLiteral("1.234.567,50"));
    TClientDataSet& custos = *relatorios->DataSetPorNome(QStringLiteral("cdsRelGer8"));
    custos.CreateDataSet();
    // The set is ordered by GRUPO as soon as it is created, without the caller choosing an index.
    EXPECT_EQ(custos.IndexFieldNames(), QStringLiteral("GRUPO"));
    EXPECT_EQ(custos.FieldByName(QStringLiteral("P4_CUSTO_MEDIO")).DisplayFormat, QStringLiteral("######,##0"));

    // A packet with two float columns and no rows is enough, because the formats are given to the
    // fields when the data is loaded.
    TDataPacket veiculos;
    for (const char* nome : {"VAL_VENDA", "VALOR"}) {
        TPacketField campo;
        campo.Name = QLatin1String(nome);
        campo.DataType = ftFloat;
        veiculos.Fields.push_back(campo);
    }
    TClientDataSet& conVeiculo = *relatorios->DataSetPorNome(QStringLiteral("cdsConVeiculo"));
    conVeiculo.SetData(veiculos);
    // Both columns have the same type, but only VAL_VENDA receives a format, so the choice depends
    // on the field and not on its type.
    EXPECT_EQ(conVeiculo.FieldByName(QStringLiteral("VAL_VENDA")).DisplayFormat, QStringLiteral("###,###,##0.00"));
    EXPECT_EQ(conVeiculo.FieldByName(QStringLiteral("VALOR")).DisplayFormat, QString());
}

}  // namespace
