/*
 * Exercises the saving of a simplified customer record against a test database. Each test takes
 * the valid person from Pessoa, changes the values it is about, passes the record to btnOKClick
 * and then checks the returned status and the rows left in the tables. The first test shows that a
 * refused entry writes no customer, those after it what a saved customer brings into the tables
 * and that a known CNPJ is not saved twice. The last shows that a write error undoes the whole
 * save.
 */
#include <gtest/gtest.h>

#include "ClientesNoBanco.h"
#include "modules/customers/udmMntCliSimplificadoFrm.h"

namespace {

class Cadastro : public ClientesNoBanco {
protected:
    void SetUp() override {
        ClientesNoBanco::SetUp();
        // The postal code checks look these rows up: 13300000 belongs to ITU in SP, so choosing RJ
        // with it contradicts the table, and 99999999 is not there at all.
        Executa(
            QStringLiteral("insert into GER_ESTADO (UF, NOME, CEP_INICIAL, CEP_FINAL) values "
                           "('SP', 'SAO PAULO', 1000000, 19999999)"));
        Executa(QStringLiteral("insert into FAT_CEP (CEP, UF, CIDADE) values (13300000, 'SP', 'ITU')"));
    }
    // Builds a record that passes the checks as it stands, so that the code a case gets comes from
    // what the case spoiled. The name's apostrophe and the CPF's mask do not reach the tables: the
    // rows read back hold MARIA DOESTE and 11144477735.
    TParametrosbtnOKClick Pessoa() {
        TParametrosbtnOKClick p;
        p.FedtNometext = QStringLiteral("MARIA D'OESTE");
        p.FradTipoPessoaItemIndex = 0;
        p.FedtCNPJText = QStringLiteral("111.444.777-35");
        p.FedtInscricaoEstadualText = QStringLiteral("123");
        p.FedtCelularText = QStringLiteral("991234567");
        p.FedtDDD_CelularText = QStringLiteral("11");
        p.FTipo = QStringLiteral("N");
        return p;
    }
    TdmMntCliSimplificadoFrm logica;
};

TEST_F(Cadastro, EachCheckStopsWithItsOwnCode) {
    struct Caso {
        const char* nome;
        std::function<void(TParametrosbtnOKClick&)> altera;
        QString status;
    };
    // Eleven zeros satisfy the check digit sums of a CPF and must still be refused. The case with
    // the required category answers 00007 as well, so that code alone does not tell the two apart.
    const Caso casos[] = {
        {"CPF required",
         [](auto& p) {
             p.FObrigaCPF = true;
             p.FedtCNPJText.clear();
         },
         "00001"},
        {"unknown postal code with a city",
         [](auto& p) {
             p.FedtCEPText = "99999999";
             p.FedtCidadeText = "ITU";
         },
         "00002"},
        {"state differs",
         [](auto& p) {
             p.FedtCEPText = "13300000";
             p.FedtCidadeText = "ITU";
             p.FcbxUFText = "RJ";
         },
         "00003"},
        {"short mobile", [](auto& p) { p.FedtCelularText = "9912345"; }, "00005"},
        {"eleven zeros", [](auto& p) { p.FedtCNPJText = "00000000000"; }, "00007"},
        {"bad CNPJ",
         [](auto& p) {
             // Item index 1 means a company. This CNPJ ends in 80 where the right check digits are
             // 81, as in the number the later tests save.
             p.FradTipoPessoaItemIndex = 1;
             p.FedtCNPJText = "11222333000180";
         },
         "00008"},
        {"category required answers as the CPF check", [](auto& p) { p.FBPVCategoria = true; }, "00007"},
        {"no name", [](auto& p) { p.FedtNometext.clear(); }, "00009"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case starts from a fresh record; otherwise the damage done by the case before could
        // answer first.
        TParametrosbtnOKClick p = Pessoa();
        caso.altera(p);
        EXPECT_EQ(logica.btnOKClick(p).Status, caso.status);
    }
    EXPECT_EQ(Conta(QStringLiteral("FAT_CLIENTE")), 0);
}

TEST_F(Cadastro, WritesTheCustomerWithItsDocumentAndEveryMobileDigit) {
    TParametrosbtnOKClick p = Pessoa();
    const auto resultado = logica.btnOKClick(p);
    ASSERT_EQ(resultado.Status, QStringLiteral("00000")) << resultado.MensagemErro.toStdString();
    EXPECT_TRUE(resultado.ModalResultOK);
    const QString codigo = QString::number(resultado.nr_cliente);
    // Linhas joins the columns of a row with a bar, and comparing with a one-element list also
    // demands that there is exactly one row.
    EXPECT_EQ(Linhas("select NOME, CELULAR from FAT_CLIENTE where CLIENTE = " + codigo),
              QStringList{QStringLiteral("MARIA DOESTE|991234567")});
    EXPECT_EQ(Linhas("select CPF, IDENTIDADE from FAT_PESSOA_FISICA where CLIENTE = " + codigo),
              QStringList{QStringLiteral("11144477735|123")});
}

// The person or company row goes with the customer only when the branch registers documents
// without RG/IE or one was typed; the customer itself is written either way.
TEST_F(Cadastro, TheDocumentRowFollowsTheProspectParameterAndTheRg) {
    // The updates in the loop need a row to change.
    Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA) values (1, 1)"));
    const struct {
        const char* nome;
        const char* parametro;  // CPF_SEM_RG_PROSPECT; null leaves it empty
        int pessoa;
        const char* documento;
        const char* rg;
        const char* tabela;
        int linhas;
    } casos[] = {
        {"CPF, no RG, parameter empty", nullptr, 0, "111.444.777-35", "", "FAT_PESSOA_FISICA", 0},
        {"CPF, no RG, parameter N", "N", 0, "111.444.777-35", "", "FAT_PESSOA_FISICA", 0},
        {"CPF, no RG, parameter S", "S", 0, "111.444.777-35", "", "FAT_PESSOA_FISICA", 1},
        {"CPF with RG, parameter N", "N", 0, "111.444.777-35", "123", "FAT_PESSOA_FISICA", 1},
        {"CNPJ, no IE, parameter empty", nullptr, 1, "11222333000181", "", "FAT_PESSOA_JURIDICA", 0},
        {"CNPJ, no IE, parameter S", "S", 1, "11222333000181", "", "FAT_PESSOA_JURIDICA", 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The cases reuse the same CPF and CNPJ. A company left from the case before would be met
        // as already registered, and the counts below are absolute, so they need empty tables.
        Executa(QStringLiteral("delete from FAT_PESSOA_FISICA"));
        Executa(QStringLiteral("delete from FAT_PESSOA_JURIDICA"));
        Executa(QStringLiteral("delete from FAT_CLIENTE"));
        Executa(caso.parametro == nullptr
                    ? QStringLiteral("update CAC_PARAMETRO set CPF_SEM_RG_PROSPECT = null")
                    : QStringLiteral("update CAC_PARAMETRO set CPF_SEM_RG_PROSPECT = '%1'").arg(caso.parametro));
        TParametrosbtnOKClick p = Pessoa();
        p.FradTipoPessoaItemIndex = caso.pessoa;
        p.FedtCNPJText = QString::fromLatin1(caso.documento);
        p.FedtInscricaoEstadualText = QString::fromLatin1(caso.rg);
        const auto resultado = logica.btnOKClick(p);
        ASSERT_EQ(resultado.Status, QStringLiteral("00000")) << resultado.MensagemErro.toStdString();
        EXPECT_EQ(Conta(QStringLiteral("FAT_CLIENTE")), 1);
        EXPECT_EQ(Conta(QString::fromLatin1(caso.tabela)), caso.linhas);
    }
}

// Every new customer gets the after-sales contact of a registration, on the session's branch.
TEST_F(Cadastro, ANewCustomerGetsItsAfterSalesContact) {
    TParametrosbtnOKClick p = Pessoa();
    const auto resultado = logica.btnOKClick(p);
    ASSERT_EQ(resultado.Status, QStringLiteral("00000")) << resultado.MensagemErro.toStdString();
    EXPECT_EQ(Linhas("select EMPRESA, REVENDA, ORIGEM, SITUACAO from CAC_CONTATO where CLIENTE = " +
                     QString::number(resultado.nr_cliente)),
              QStringList{QStringLiteral("1|1|M|A")});
}

TEST_F(Cadastro, AMaskedCnpjIsStoredAsDigitsAndFoundAgain) {
    TParametrosbtnOKClick p = Pessoa();
    p.FradTipoPessoaItemIndex = 1;
    p.FedtCNPJText = QStringLiteral("11.222.333/0001-81");
    const auto primeiro = logica.btnOKClick(p);
    ASSERT_EQ(primeiro.Status, QStringLiteral("00000")) << primeiro.MensagemErro.toStdString();
    EXPECT_EQ(Linhas(QStringLiteral("select CGC from FAT_PESSOA_JURIDICA")),
              QStringList{QStringLiteral("11222333000181")});

    // The answer is queued before the call that asks. The stored digits 11222333000181 match the
    // unmasked entry, and with the mobile cleared that number cannot be what matches. After No
    // nothing more is saved.
    dialogos.Answer(mrNo);
    p.FedtCNPJText = QStringLiteral("11222333000181");
    p.FedtCelularText.clear();
    const auto segundo = logica.btnOKClick(p);
    EXPECT_FALSE(segundo.ModalResultOK);
    EXPECT_TRUE(
        dialogos.Last().Message.Text.startsWith(QStringLiteral("Cliente [MARIA DOESTE] já cadastrado")));
    EXPECT_EQ(Conta(QStringLiteral("FAT_CLIENTE")), 1);
}

TEST_F(Cadastro, AFailureInTheMiddleLeavesNoPartialCustomer) {
    Executa(QStringLiteral("drop table FAT_CLIENTE_VENDEDOR"));
    TParametrosbtnOKClick p = Pessoa();
    // With a seller chosen the save has a row to write into the dropped table, and that write
    // fails. Both counts must then be 0, so the customer and person rows have to stand or fall
    // together with it.
    p.FcbxVendedorKeyValue = 5;
    p.FcdsVendedorEMPRESA = 1;
    p.FcdsVendedorREVENDA = 1;
    p.FcdsVendedorVENDEDOR = 5;
    const auto resultado = logica.btnOKClick(p);
    EXPECT_EQ(resultado.Status, QStringLiteral("00012"));
    EXPECT_TRUE(resultado.MensagemErro.startsWith(QStringLiteral("Cliente não gravado.")));
    EXPECT_FALSE(resultado.ModalResultOK);
    EXPECT_EQ(Conta(QStringLiteral("FAT_CLIENTE")), 0);
    EXPECT_EQ(Conta(QStringLiteral("FAT_PESSOA_FISICA")), 0);
}

}  // namespace
