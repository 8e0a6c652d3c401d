/*
 * Exercises the customer search against a test database with three customers. Each case fills a
 * fresh set of filter values, BuscaBtnPesquisarClick runs the search and puts the rows into the
 * dataset linhas, and the names read from it are compared with the expected ones. Status tells
 * whether the search ran and Fechar whether it found something, so an empty result is not an
 * error. The last test covers a query that fails and a column list that is refused.
 */
#include <gtest/gtest.h>

#include "ClientesNoBanco.h"
#include "modules/customers/udmPesqClienteFrm.h"
#include "platform/data/Field.h"

namespace {

class PesquisaClientes : public ClientesNoBanco {
protected:
    void SetUp() override {
        ClientesNoBanco::SetUp();
        Executa(QStringLiteral(
            "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, LIMITE_CREDITO, MUNICIPIO_ENTREGA) values "
            "(1, 'SITIO D''OESTE', 'F', 2000, 'ITU'), (2, 'ACME LTDA', 'J', 800, 'ITU'), "
            "(3, 'JOSE', 'F', 100, 'SOROCABA')"));
        Executa(
            QStringLiteral("insert into FAT_PESSOA_FISICA (CLIENTE, CPF, DTA_NASCIMENTO) values "
                           "(1, '11144477735', TO_DATE('1980-01-01', 'YYYY-MM-DD')), (3, '52998224725', "
                           "TO_DATE('1990-01-01', 'YYYY-MM-DD'))"));
        Executa(
            QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC, DTA_FUNDACAO) values "
                           "(2, '11222333000181', TO_DATE('2001-05-05', 'YYYY-MM-DD'))"));
        // An open title of 500 lowers the balance of customer 1 to 2000 - 500 = 1500. ACME has no
        // title and keeps its 800.
        Executa(
            QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                           "PAGAR_RECEBER, STATUS, DTA_VENCIMENTO, VAL_TITULO, VAL_SALDO) values (1, 1, 1, 1, 1, 'DP', "
                           "'R', 'EM', TO_DATE('2026-01-01', 'YYYY-MM-DD'), 500, 500)"));
    }
    QStringList Nomes(TClientDataSet& cds) {
        QStringList nomes;
        // The rows are read in the dataset's own order, so the expected lists fix the sorting too:
        // ACME LTDA comes before SITIO D'OESTE though its customer number is higher.
        for (cds.First(); !cds.Eof(); cds.Next()) {
            nomes.append(cds.FieldByName(QStringLiteral("NOME")).AsString());
        }
        return nomes;
    }
    TdmPesqClienteFrm logica;
    TClientDataSet linhas;
};

TEST_F(PesquisaClientes, FiltersTakeTypedTextAsValues) {
    struct Caso {
        const char* nome;
        std::function<void(TParametrosBtnPesquisarClick&)> preenche;
        QStringList esperado;
    };
    const Caso casos[] = {
        {"a name with an apostrophe",
         [](auto& f) { f.FEdtNomeText = QStringLiteral("SITIO D'OESTE"); },
         {QStringLiteral("SITIO D'OESTE")}},
        {"a hostile name finds nothing and breaks nothing",
         [](auto& f) { f.FEdtNomeText = QStringLiteral("X' OR '1'='1"); },
         {}},
        {"an empty CPF adds no condition",
         [](auto& f) { f.FEdtCidadeText = QStringLiteral("ITU"); },
         {QStringLiteral("ACME LTDA"), QStringLiteral("SITIO D'OESTE")}},
        {"the hidden birth-date box of a company search does not filter",
         [](auto& f) {
             // Index 2 searches companies. ACME was founded on 05/05/2001, so the ticked range of
             // two days in 2020 would drop it; the disabled box is what keeps the range out.
             f.FRgpPessoaItemIndex = 2;
             f.FEdtCidadeText = QStringLiteral("ITU");
             f.FChkNascimentoChecked = true;
             f.FChkNascimentoEnabled = false;
             f.FDtpIniDate = EncodeDate(2020, 1, 1);
             f.FDtpFimDate = EncodeDate(2020, 1, 2);
         },
         {QStringLiteral("ACME LTDA")}},
        {"all kinds with a CNPJ: found as a company on the second pass",
         [](auto& f) { f.FEdtCGCCPFText = QStringLiteral("11222333000181"); },
         {QStringLiteral("ACME LTDA")}},
        {"a balance range written with thousands",
         [](auto& f) {
             // The dot marks thousands and the comma decimals. SITIO's balance of 1500 equals the
             // upper end and is included, while ACME's 800 lies below 1000.
             f.FEdtCidadeText = QStringLiteral("ITU");
             f.FEdtValorBuscaText = QStringLiteral("1.000,00");
             f.FEdtValorBusca2Text = QStringLiteral("1.500,00");
         },
         {QStringLiteral("SITIO D'OESTE")}},
        {"the second pass applies the range to worked-out balances",
         [](auto& f) {
             // The CNPJ alone finds ACME on the second pass, as a case above shows. Its balance of
             // 800 is outside 0 to 10, so nothing is left.
             f.FEdtCGCCPFText = QStringLiteral("11222333000181");
             f.FEdtValorBuscaText = QStringLiteral("0,00");
             f.FEdtValorBusca2Text = QStringLiteral("10,00");
         },
         {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TParametrosBtnPesquisarClick filtros;
        caso.preenche(filtros);
        const auto resultado = logica.BuscaBtnPesquisarClick(filtros, &linhas);
        EXPECT_EQ(resultado.Status, QStringLiteral("00000"));
        if (caso.esperado.isEmpty()) {
            EXPECT_FALSE(resultado.Fechar);
            EXPECT_EQ(resultado.MensagemErro,
                      QStringLiteral("Nenhum registro encontrado com os parâmetros informados."));
        } else {
            ASSERT_TRUE(resultado.Fechar) << resultado.MensagemErro.toStdString();
            EXPECT_EQ(Nomes(linhas), caso.esperado);
        }
    }
}

TEST_F(PesquisaClientes, AQueryErrorIsReportedAndAForeignColumnListRefused) {
    Executa(QStringLiteral("drop table FIN_TITULO"));
    TParametrosBtnPesquisarClick filtros;
    filtros.FEdtCidadeText = QStringLiteral("ITU");
    // The balance range makes the search read the titles, whose table is gone.
    filtros.FEdtValorBuscaText = QStringLiteral("0");
    filtros.FEdtValorBusca2Text = QStringLiteral("10");
    auto resultado = logica.BuscaBtnPesquisarClick(filtros, &linhas);
    EXPECT_EQ(resultado.Status, QStringLiteral("00001"));
    EXPECT_TRUE(resultado.MensagemErro.startsWith(QStringLiteral("Erro ao pesquisar clientes.")));

    TParametrosBtnPesquisarClick outro;
    outro.FEdtNomeText = QStringLiteral("JOSE");
    // A column list is SQL text and cannot be bound like a typed value. Code 00002 instead of
    // 00001 shows a refusal rather than a failed query, and the count confirms that the delete did
    // not run.
    outro.FUltimo_Contato = QStringLiteral(", 1 from DUAL; delete from FAT_CLIENTE --");
    resultado = logica.BuscaBtnPesquisarClick(outro, &linhas);
    EXPECT_EQ(resultado.Status, QStringLiteral("00002"));
    EXPECT_EQ(Conta(QStringLiteral("FAT_CLIENTE")), 3);
}

}  // namespace
