/*
 * Runs the billing data module against a seeded test database and checks three behaviours:
 * comparing the parts of an NF-e access key with invoice data, finding a document registered to
 * another customer, and writing a dataset edit straight to the table. The fixture inserts the rows
 * first and then creates the module, so each test starts from the same customers. Warnings shown
 * by the module are captured by the scripted dialogs, where the tests read their text and type.
 */
#include <gtest/gtest.h>

#include <memory>

#include "modules/crm/udmFaturamento.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Seeds four customers, one per document situation: 10 is a company with a CNPJ, 20 a person with
// a CPF, 30 a company whose CNPJ is empty, and 40 a person with no document row. The expected
// results below depend on these differences.
class ParFaturamento : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // The tests pass the state as SP while the keys begin with 35; this row links the two.
        Executa(QStringLiteral("insert into GER_ESTADO (UF, COD_UF) values ('SP', 35)"));
        Executa(
            QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (10, 'EMPRESA', 'J'), "
                           "(20, 'PESSOA', 'F'), (30, 'SEM DOC', 'J'), (40, 'SEM LINHA', 'F')"));
        // Customer 30 gets a row with an empty CGC, which is not the same case as customer 40, who
        // has no row: the key test expects the first to match a document of zeros and the second
        // to fail.
        Executa(
            QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (10, '12345678000199'), "
                           "(30, '')"));
        Executa(QStringLiteral("insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (20, '01234567890')"));
        faturamento = std::make_unique<TdmFaturamento>();
    }
    void TearDown() override {
        // The module goes before the base class tears down, so it does not outlive the set-up it
        // was created on.
        faturamento.reset();
        ConexaoDeTeste::TearDown();
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmFaturamento> faturamento;
};

// A key of state 35, March 2026, document, model 55, series 1, number 1234.
QString Chave(const QString& documento, const QString& uf = QStringLiteral("35"),
              const QString& anoMes = QStringLiteral("2603"), const QString& modelo = QStringLiteral("55"),
              const QString& serie = QStringLiteral("001"),
              const QString& numero = QStringLiteral("000001234")) {
    // The lengths add up to the required 44 digits: 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 + 1. A caller
    // must therefore pass the document with 14 digits. The last digit stays 9 whatever the other
    // parts are; it is not calculated.
    return uf + anoMes + documento + modelo + serie + numero + QStringLiteral("1") +
           QStringLiteral("12345678") + QStringLiteral("9");
}

TEST_F(ParFaturamento, ChecksEachPartOfTheAccessKey) {
    const QString cnpj = QStringLiteral("12345678000199");
    // The CPF 01234567890 of customer 20 with three zeros in front, because the key reserves 14
    // positions for the document.
    const QString cpf = QStringLiteral("00001234567890");
    struct Caso {
        const char* nome;
        QString chave;
        int cliente;
        QString serie;
        QString numero;
        bool confere;
        QString mensagem;
    };
    // A marker that shows what happens to the caller's message: a matching key must leave it
    // untouched, while a failing one must replace it rather than append to it.
    const QString antes = QStringLiteral("anterior");
    // Each mismatching part adds its label and a trailing space, in key order, so state 33, a
    // wrong document and series 2 give three labels in one message. Series compare as numbers:
    // "001" equals "1", and "A" reads as 0, which differs from 1. A key of the wrong form, with 43
    // digits or with an X at index 30, inside the invoice number, yields only the format message.
    const Caso casos[] = {
        {"company issuer", Chave(cnpj), 10, QStringLiteral("1"), QStringLiteral("1234"), true, antes},
        {"series written with zeros", Chave(cnpj), 10, QStringLiteral("001"), QStringLiteral("1234"), true,
         antes},
        {"person issuer, CPF zero-filled", Chave(cpf), 20, QStringLiteral("1"), QStringLiteral("1234"), true,
         antes},
        {"company without CNPJ", Chave(QStringLiteral("00000000000000")), 30, QStringLiteral("1"),
         QStringLiteral("1234"), true, antes},
        {"issuer without document row", Chave(cpf), 40, QStringLiteral("1"), QStringLiteral("1234"), false,
         QStringLiteral("CNPJ/CPF ")},
        {"state", Chave(cnpj, QStringLiteral("33")), 10, QStringLiteral("1"), QStringLiteral("1234"), false,
         QStringLiteral("Código da UF ")},
        {"month", Chave(cnpj, QStringLiteral("35"), QStringLiteral("2602")), 10, QStringLiteral("1"),
         QStringLiteral("1234"), false, QStringLiteral("Mês e Ano ")},
        {"model", Chave(cnpj, QStringLiteral("35"), QStringLiteral("2603"), QStringLiteral("65")), 10,
         QStringLiteral("1"), QStringLiteral("1234"), false, QStringLiteral("Modelo da NF-e ")},
        {"series", Chave(cnpj), 10, QStringLiteral("2"), QStringLiteral("1234"), false,
         QStringLiteral("Série da Nota ")},
        {"series that is no number reads 0", Chave(cnpj), 10, QStringLiteral("A"), QStringLiteral("1234"),
         false, QStringLiteral("Série da Nota ")},
        {"number", Chave(cnpj), 10, QStringLiteral("1"), QStringLiteral("1235"), false,
         QStringLiteral("Número da Nota ")},
        {"number that is no number", Chave(cnpj), 10, QStringLiteral("1"), QStringLiteral("12A"), false,
         QStringLiteral("Número da Nota ")},
        {"several parts, in order", Chave(cpf, QStringLiteral("33")), 10, QStringLiteral("2"),
         QStringLiteral("1234"), false, QStringLiteral("Código da UF CNPJ/CPF Série da Nota ")},
        {"short key", Chave(cnpj).left(43), 10, QStringLiteral("1"), QStringLiteral("1234"), false,
         QStringLiteral("Chave de acesso da NF-e inválida: deve ter 44 dígitos.")},
        {"key with letters", Chave(cnpj).replace(30, 1, QLatin1Char('X')), 10, QStringLiteral("1"),
         QStringLiteral("1234"), false,
         QStringLiteral("Chave de acesso da NF-e inválida: deve ter 44 dígitos.")},
    };
    for (const Caso& caso : casos) {
        // All cases share the same two checks, so the case name is what identifies the row that
        // failed.
        SCOPED_TRACE(caso.nome);
        QString mensagem = antes;
        EXPECT_EQ(faturamento->ValidaChaveAcessoNFe(caso.chave, QStringLiteral("SP"), QStringLiteral("2603"),
                                                    QStringLiteral("55"), caso.serie, caso.numero,
                                                    caso.cliente, mensagem),
                  caso.confere);
        EXPECT_EQ(mensagem, caso.mensagem);
    }
}

// Customers 20 and 21 share a CPF while 20 is being edited. The lookup must pass over the edited
// customer's own row and still report 21, so stopping at the first row found would not be enough.
TEST_F(ParFaturamento, ADocumentOfAnotherCustomerIsReportedWhicheverRowComesFirst) {
    Executa(
        QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (21, 'OUTRA PESSOA', 'F')"));
    Executa(QStringLiteral("insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (21, '01234567890')"));

    EXPECT_TRUE(
        faturamento->VerificaCpfCnpjCadastrado(QStringLiteral("01234567890"), QStringLiteral("F"), 20));

    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("CPF/CNPJ já cadastrado para o cliente [21] OUTRA PESSOA"));
    EXPECT_EQ(dialogos.Last().Message.Type, mtWarning);
}

// The last argument is the customer being edited, whose own document is no duplicate. The empty
// document is worth its own check because customer 30 has an empty CGC, yet must not be reported
// as its owner.
TEST_F(ParFaturamento, ADocumentOfTheEditedCustomerOnlyOrOfNobodyIsNotReported) {
    EXPECT_FALSE(
        faturamento->VerificaCpfCnpjCadastrado(QStringLiteral("01234567890"), QStringLiteral("F"), 20));
    EXPECT_FALSE(
        faturamento->VerificaCpfCnpjCadastrado(QStringLiteral("99999999999"), QStringLiteral("F"), 0));
    EXPECT_FALSE(faturamento->VerificaCpfCnpjCadastrado(QString(), QStringLiteral("J"), 0));
    // Checked before the next call, which does show a warning.
    EXPECT_TRUE(dialogos.Shown().empty());

    // No seeded customer has code 0, so whoever owns the document counts as another customer, here
    // 10.
    EXPECT_TRUE(
        faturamento->VerificaCpfCnpjCadastrado(QStringLiteral("12345678000199"), QStringLiteral("J"), 0));
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("CPF/CNPJ já cadastrado para o cliente [10] EMPRESA"));
}

TEST_F(ParFaturamento, TheCustomerDatasetsWriteThroughTheirKeyAtOnce) {
    // The key parameter has to be set before Open, as it selects the row to edit.
    faturamento->cdsIncluiCliente->Params.ParamByName(QStringLiteral("Cliente")).SetAsInteger(20);
    faturamento->cdsIncluiCliente->Open();
    faturamento->cdsIncluiCliente->Edit();
    faturamento->cdsIncluiCliente->FieldByName(QStringLiteral("NOME"))
        .SetAsString(QStringLiteral("PESSOA NOVA"));
    faturamento->cdsIncluiCliente->Post();

    // Nothing is left pending after Post, so no separate step to apply the changes is needed.
    EXPECT_EQ(faturamento->cdsIncluiCliente->ChangeCount(), 0);
    // Reads through a newly opened connection, so the new name must come from the table and not
    // from the dataset's memory.
    auto cursor =
        banco.OpenConnection()->OpenCursor(QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = 20"));
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->Value(0).toString(), QStringLiteral("PESSOA NOVA"));
}

}  // namespace
