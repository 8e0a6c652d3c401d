/*
 * Checks the labels and module list of TFrmSobre, filled by calling FormShow directly instead of
 * displaying the form.
 */
#include <QLabel>

#include "SessaoDemo.h"
#include "modules/general/session/uFrmSobre.h"
#include "platform/data/ClientDataSet.h"

using SobreTest = SessaoDemo;

// The NF-e connector is built beside the program; the other five are not installed.
TEST_F(SobreTest, ListsTheSixModulesWithVersionsOfThoseInstalled) {
    // Must be set before FormShow, which copies it into the driver label.
    Aplicacao->DriverBanco = QStringLiteral("sqlite");
    TFrmSobre sobre;
    sobre.FormShow();
    EXPECT_EQ(sobre.lblVerPrograma->text(), QStringLiteral("Programa versão: 5.17"));
    EXPECT_EQ(sobre.lblDriverConexao->text(), QStringLiteral("Driver da conexão: sqlite"));
    // With no date to show, the label ends after its colon.
    EXPECT_EQ(sobre.lblUltimaBuscaScript->text(), QStringLiteral("Última busca atualização BD: "));
    ASSERT_EQ(sobre.cdsModulos->RecordCount(), 6);
    sobre.cdsModulos->First();
    EXPECT_EQ(sobre.cdsModulos->FieldByName(QStringLiteral("MODULO")).AsString(),
              QStringLiteral("VornDmsNfeCon.dll"));
    EXPECT_EQ(sobre.cdsModulos->FieldByName(QStringLiteral("VERSAO")).AsString(), QStringLiteral("5.17.0"));
    // A module that is not installed keeps its row and has an empty version.
    sobre.cdsModulos->Next();
    EXPECT_TRUE(sobre.cdsModulos->FieldByName(QStringLiteral("VERSAO")).AsString().isEmpty());
}
