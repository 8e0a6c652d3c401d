/*
 * Runs the postal-code search, maintenance and inclusion forms against an embedded database and
 * checks both what the window shows and what the tables hold afterwards. The tests fill the edits,
 * click a button or call its handler, then read widgets, the form's dataset, the scripted dialogs
 * or the tables themselves. The fixture's rows are shared ground: counts and rates expected
 * further down follow from them, so changing a seed row changes the results of several tests.
 * Validation, auditing and the copying of the tax rate are followed through to the stored rows.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include "ClientesNoBanco.h"
#include "controls/edits/DBComboBoxQOR.h"
#include "controls/edits/DBEdit.h"
#include "controls/search/EditSelRegistro.h"
#include "modules/customers/BuscaCEP.h"
#include "modules/customers/IncluirCEP.h"
#include "modules/customers/MntCEP.h"
#include "modules/customers/uCamposClientes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

namespace {

// Seeds the rows the tests count on. ITU exists in two states, RUA DIREITA in two cities and one
// street has an apostrophe, so a search or update that matches on too little gives a wrong count.
class CodigosPostais : public ClientesNoBanco {
protected:
    void SetUp() override {
        ClientesNoBanco::SetUp();
        Executa(
            QStringLiteral("insert into GER_ESTADO (UF, NOME) values ('SP', 'SAO PAULO'), ('PR', 'PARANA')"));
        // The two municipalities lie in different states, which lets a test pair an existing code
        // with the wrong state.
        Executa(
            QStringLiteral("insert into FAT_COD_MUNICIPIO (COD_MUNICIPIO, UF, MUNICIPIO) values "
                           "(3523909, 'SP', 'Itu'), (4118204, 'PR', 'Paranaguá')"));
        // ITU has two codes in SP and one in PR. The doubled quote is SQL escaping, so the stored
        // street is RUA D'OESTE.
        Executa(QStringLiteral(
            "insert into FAT_CEP (CEP, UF, CIDADE, LOGRADOURO, ALIQUOTA_ISSQN) values "
            "(13300000, 'SP', 'ITU', 'RUA DIREITA', 2), (13300100, 'SP', 'ITU', 'RUA D''OESTE', 2), "
            "(18000000, 'SP', 'SOROCABA', 'RUA DIREITA', 3), (80000000, 'PR', 'CURITIBA', 'AV BRASIL', 4), "
            "(80000001, 'PR', 'ITU', 'RUA X', 4), (83200000, 'PR', 'PARANAGUA', 'RUA Y', 5)"));
    }
    // Turns the municipality check on for company 1, branch 1, the pair the fixture works under.
    // It is not part of SetUp because the other tests post records that have no municipality code.
    void ObrigaMunicipio() {
        Executa(
            QStringLiteral("insert into FAT_PARAMETRO (EMPRESA, REVENDA, OBRIGAR_INF_COD_MUNICIPIO_VAL) "
                           "values (1, 1, 'S')"));
    }
};

TEST_F(CodigosPostais, TheSearchFindsByStreetInAnyCityAndHandsBackTheRow) {
    TfrmBuscaCEP busca;
    busca.show();
    EXPECT_EQ(busca.windowTitle(), QStringLiteral("Consulta de C.E.P."));
    // With city and street both empty the search is refused with a message.
    busca.SpdBuscaClick();
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Campo requerido não informado. [Nome da Cidade e/ou Logradouro]"));
    busca.EdtLogradouro->setText(QStringLiteral("RUA DIR"));
    busca.SpdBuscaClick();
    ASSERT_TRUE(busca.btnOk->isEnabled());
    // "RUA DIR" is only the start of the street name; it matches RUA DIREITA in ITU and in
    // SOROCABA, hence two rows.
    EXPECT_EQ(busca.dtsCEP->DataSet()->RecordCount(), 2);
    EXPECT_TRUE(RetratoNaoVazio(busca));

    // The typed apostrophe has to reach the query as part of the text. Street and city together
    // leave one row, 13300100, because the ITU in PR has only RUA X.
    busca.EdtLogradouro->setText(QStringLiteral("RUA D'O"));
    busca.EdtCidade->setText(QStringLiteral("ITU"));
    busca.SpdBuscaClick();
    ASSERT_EQ(busca.dtsCEP->DataSet()->RecordCount(), 1);
    busca.btnOk->click();
    EXPECT_EQ(busca.result(), QDialog::Accepted);
    // Accepting copies the found row into the form's public fields, which is how a caller gets the
    // result.
    EXPECT_EQ(busca.CEP, 13300100);
    EXPECT_EQ(busca.Logradouro, QStringLiteral("RUA D'OESTE"));
    EXPECT_EQ(busca.UF, QStringLiteral("SP"));
}

TEST_F(CodigosPostais, OneCodeFoundOpensItsRecord) {
    TfrmMntCEP janela;
    janela.show();
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Manutenção de C.E.P."));
    EXPECT_FALSE(janela.btnProcurar->isEnabled());
    // The search button stays disabled until a filter has text. SOROCABA has a single code, so the
    // search skips the result list and opens the record.
    janela.edtCidadeCon->setText(QStringLiteral("SOROCABA"));
    EXPECT_TRUE(janela.btnProcurar->isEnabled());
    janela.btnProcurar->click();
    EXPECT_EQ(janela.pgePrincipal->currentWidget(), janela.tabManutencao);
    EXPECT_EQ(janela.edtCEP->text(), QStringLiteral("18000000"));
    EXPECT_TRUE(RetratoNaoVazio(janela));

    janela.pgePrincipal->setCurrentWidget(janela.tabConsulta);
    // ITU gives three rows, two in SP and one in PR, because no state was given; with more than
    // one row the result list is shown instead of a record.
    janela.edtCidadeCon->setText(QStringLiteral("ITU"));
    janela.btnProcurar->click();
    EXPECT_EQ(janela.pgeConsulta->currentWidget(), janela.tabResultado);
    EXPECT_EQ(
        janela.barMsg->currentMessage(),
        QStringLiteral(" Foram encontrados 3 registros  - Tecle sobre o título da coluna para ordenar"));
}

TEST_F(CodigosPostais, AMandatoryMunicipalityCodeIsChecked) {
    ObrigaMunicipio();
    TfrmMntCEP janela;
    janela.show();
    janela.edtCEPCon->setText(QStringLiteral("13300000"));
    janela.btnProcurar->click();
    TClientDataSet& cep = *janela.cdsCEPCad;
    // Nothing is changed after Edit, yet Post still runs the check, since the seeded row has no
    // municipality code.
    cep.Edit();
    EXPECT_THROW(cep.Post(), EAbort);
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Código do município não informado."));
    // The refused Post leaves the dataset in edit state, so the user can correct the record and
    // post again.
    EXPECT_EQ(cep.State(), dsEdit);
    // While the municipality code is mandatory, this call leaves the city edit disabled.
    janela.HabilitaCidade();
    EXPECT_FALSE(janela.DBEdit3->isEnabled());

    // A municipality of another state is refused.
    cep.FieldByName(QStringLiteral("COD_MUNICIPIO")).SetAsInteger(4118204);
    // 4118204 is registered, but under PR, while the record belongs to SP; existing in the table
    // is not enough to pass.
    EXPECT_THROW(cep.Post(), EAbort);
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Código do município não cadastrado no Cadastro de "
                             "Municípios ou não corresponde a UF informada."));
    // Neither refused Post may leave an audit row.
    EXPECT_EQ(Conta(QStringLiteral("GER_LOG_CADASTROS")), 0);
    cep.Cancel();
}

TEST_F(CodigosPostais, AnAuditFollowsOnlyASuccessfulApply) {
    TfrmMntCEP janela;
    janela.show();
    janela.edtCEPCon->setText(QStringLiteral("13300000"));
    janela.btnProcurar->click();
    TClientDataSet& cep = *janela.cdsCEPCad;
    cep.Edit();
    cep.FieldByName(QStringLiteral("BAIRRO")).SetAsString(QStringLiteral("CENTRO"));
    cep.Post();
    // No separate save is called: Post alone carries the change through to the table. Linhas gives
    // one string per row, with the columns joined by "|".
    EXPECT_EQ(Linhas(QStringLiteral("select BAIRRO from FAT_CEP where CEP = 13300000")),
              QStringList{QStringLiteral("CENTRO")});
    EXPECT_EQ(Linhas(QStringLiteral("select TIPO_ALTERACAO, TABELA from GER_LOG_CADASTROS")),
              QStringList{QStringLiteral("A|FAT_CEP")});

    // A code that is already registered: the database refuses it and no audit stays behind.
    cep.Insert();
    // 18000000 is already the SOROCABA row, so the insert breaks on the duplicate code.
    cep.FieldByName(QStringLiteral("CEP")).SetAsInteger(18000000);
    cep.FieldByName(QStringLiteral("UF")).SetAsString(QStringLiteral("SP"));
    cep.Post();
    // Unlike the municipality check, this failure does not throw out of Post; the record is back
    // in edit state. The audit count stays at 1, the row from the earlier change.
    EXPECT_EQ(cep.State(), dsEdit);
    EXPECT_EQ(Conta(QStringLiteral("GER_LOG_CADASTROS")), 1);
    cep.Cancel();
    // Cancel ends the edit; CancelUpdates then drops the refused row from the change log, so that
    // nothing is pending when the form is destroyed.
    cep.CancelUpdates();
}

TEST_F(CodigosPostais, TheRateCopyReachesEveryChosenCityAndReportsOnlyChanges) {
    TfrmMntCEP janela;
    janela.show();
    janela.edtCEPCon->setText(QStringLiteral("83200000"));
    janela.btnProcurar->click();
    // No city has been chosen yet, so the handler only warns.
    janela.btnGravaClick();
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Nenhuma opção foi selecionada"));

    // The list holds "city;state" pairs separated by commas; PreencheCidades splits it at the
    // commas and keeps the pairs whole.
    janela.sPvCidades = QStringLiteral("ITU;SP,SOROCABA;SP,CURITIBA;PR");
    janela.PreencheCidades();
    EXPECT_EQ(janela.Cidades, (QStringList{QStringLiteral("ITU;SP"), QStringLiteral("SOROCABA;SP"),
                                           QStringLiteral("CURITIBA;PR")}));
    // Counting the dialogs first proves that one success message covers all three cities, not one
    // message for each.
    const size_t antes = dialogos.Shown().size();
    janela.btnGravaClick();
    ASSERT_EQ(dialogos.Shown().size(), antes + 1);
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Alíquota de ISSQN duplicada com sucesso!"));
    // The source record 83200000 has rate 5. Both ITU codes in SP, SOROCABA and CURITIBA go to 5,
    // while 80000001, the ITU in PR, keeps 4 because the state must match too.
    EXPECT_EQ(Linhas(QStringLiteral("select CEP, ALIQUOTA_ISSQN from FAT_CEP order by CEP")),
              (QStringList{QStringLiteral("13300000|5"), QStringLiteral("13300100|5"),
                           QStringLiteral("18000000|5"), QStringLiteral("80000000|5"),
                           QStringLiteral("80000001|4"), QStringLiteral("83200000|5")}));

    // Cities with no code: nothing changed, so no success is reported.
    janela.sPvCidades = QStringLiteral("LONDRINA;PR,D'OESTE;SC");
    janela.PreencheCidades();
    const size_t depois = dialogos.Shown().size();
    janela.btnGravaClick();
    // The count must not move: an update that touches no rows stays silent. The apostrophe in
    // D'OESTE also has to pass through without an error.
    EXPECT_EQ(dialogos.Shown().size(), depois);
}

TEST_F(CodigosPostais, NoChosenCityIsDroppedPastTwoThousand) {
    // ULTIMA starts at rate 1, so the copied 5 can be told from an untouched row.
    Executa(QStringLiteral(
        "insert into FAT_CEP (CEP, UF, CIDADE, ALIQUOTA_ISSQN) values (99000000, 'SP', 'ULTIMA', 1)"));
    TfrmMntCEP janela;
    janela.show();
    janela.edtCEPCon->setText(QStringLiteral("83200000"));
    janela.btnProcurar->click();
    QStringList cidades;
    // These 2000 cities have no codes and only fill the list. ULTIMA comes last as entry 2001, so
    // a list cut at 2000 would leave its rate at 1.
    for (int i = 0; i < 2000; ++i) {
        cidades << QStringLiteral("C%1;SP").arg(i);
    }
    cidades << QStringLiteral("ULTIMA;SP");
    janela.sPvCidades = cidades.join(QLatin1Char(','));
    janela.PreencheCidades();
    EXPECT_EQ(janela.Cidades.size(), 2001);
    janela.btnGravaClick();
    EXPECT_EQ(Linhas(QStringLiteral("select ALIQUOTA_ISSQN from FAT_CEP where CEP = 99000000")),
              QStringList{QStringLiteral("5")});
}

TEST_F(CodigosPostais, TheInclusionOpensOnTheNewCode) {
    TfrmIncluirCEP inclusao;
    // The new code is set before show, and the form opens already inserting, with that code in the
    // edit.
    inclusao.sPbCEP = QStringLiteral("13400000");
    inclusao.show();
    EXPECT_EQ(inclusao.windowTitle(), QStringLiteral("Inclusão CEP"));
    EXPECT_EQ(inclusao.pgePrincipal->currentWidget(), inclusao.tabManutencao);
    EXPECT_FALSE(inclusao.pgePrincipal->isTabVisible(0));
    EXPECT_EQ(inclusao.cdsCEPCad->State(), dsInsert);
    EXPECT_EQ(inclusao.edtCEP->text(), QStringLiteral("13400000"));
    EXPECT_EQ(inclusao.barMsg->currentMessage(), QStringLiteral("INSERINDO"));
    EXPECT_TRUE(RetratoNaoVazio(inclusao));
    // Closing with the code unsaved asks first; No drops it.
    dialogos.Answer(mrNo);
    // The answer has to be queued before close, because the question is asked while close is
    // running.
    inclusao.close();
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Registro ainda não foi gravado. Deseja salvar ?"));
    // Conta takes a where clause along with the table name; zero rows shows that No discarded the
    // new code.
    EXPECT_EQ(Conta(QStringLiteral("FAT_CEP where CEP = 13400000")), 0);
}

}  // namespace
