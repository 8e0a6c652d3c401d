/*
 * Tests helpers of the session modules: date picker check, e-mail filter, production check,
 * database lookups, skins and picture shrinking. Those that need the database run on SessaoDemo,
 * while the picker and picture tests build their own widgets or dataset. ScriptedDialogs records
 * the message boxes, so the tests can count and read them.
 */
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include "SessaoDemo.h"
#include "controls/edits/DatePicker.h"
#include "modules/general/session/udmGeralServicos.h"
#include "modules/general/session/udmGeralSkins.h"
#include "platform/data/ClientDataSet.h"

using ServicosTest = SessaoDemo;

TEST(PeriodoGeracao, EmptyOrValidPickerAndTheWarningShownEveryOtherTime) {
    ScriptedDialogs dialogos;
    QWidget janela;
    auto* picker = new TDatePicker(&janela);
    auto* outro = new QLineEdit(&janela);
    outro->move(0, 50);
    janela.show();
    janela.activateWindow();
    QElapsedTimer relogio;
    relogio.start();
    // hasFocus() is true only in the active window, and activation arrives through events; the
    // loop gives it up to two seconds.
    while (QApplication::activeWindow() != &janela && relogio.elapsed() < 2000) {
        QApplication::processEvents();
    }

    EXPECT_TRUE(PeriodoOK(*picker));
    picker->Clear();
    EXPECT_FALSE(PeriodoOK(*picker));
    EXPECT_TRUE(dialogos.Shown().empty());

    // Focus is moved away first, so that finding it in the picker proves that PeriodoOK put it
    // there.
    outro->setFocus();
    picker->SetText(QStringLiteral("31/02/2024"));
    EXPECT_FALSE(PeriodoOK(*picker));
    ASSERT_EQ(dialogos.Shown().size(), 1u);
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Data da geração inválida."));
    EXPECT_EQ(dialogos.Last().Message.Type, mtInformation);
    // Tag works as a switch: the warning sets it to 1, the next refusal is silent and sets it to
    // 0, and the third warns again.
    EXPECT_EQ(picker->Tag, 1);
    EXPECT_TRUE(picker->Edit->hasFocus());
    outro->setFocus();
    picker->SetText(QStringLiteral("31/02/2024"));  // leaving put the previous date back
    EXPECT_FALSE(PeriodoOK(*picker));
    EXPECT_EQ(dialogos.Shown().size(), 1u);
    EXPECT_EQ(picker->Tag, 0);
    EXPECT_TRUE(picker->Edit->hasFocus());
    EXPECT_FALSE(PeriodoOK(*picker));
    EXPECT_EQ(dialogos.Shown().size(), 2u);

    // With Tag 5 the result is true, though nothing here has corrected the text.
    picker->Tag = 5;
    EXPECT_TRUE(PeriodoOK(*picker));
}

TEST_F(ServicosTest, EmailKeepsLettersDigitsAndTheAddressSigns) {
    // Other characters are dropped, not replaced: ã and the blank vanish, giving joosilva rather
    // than joaosilva.
    EXPECT_EQ(RemoveCaracterEspecialEmail(QStringLiteral("joão silva@Ex-ample.com.br")),
              QStringLiteral("joosilva@Ex-ample.com.br"));
}

TEST_F(ServicosTest, ProductionBaseStoresItsFingerprintOnceAndAnotherUserIsNotProduction) {
    EXPECT_TRUE(EhBaseDeProducao());
    EXPECT_FALSE(Valor("select BASE_PRODUCAO from GER_EMPRESA where EMPRESA = 1").isEmpty());
    EXPECT_TRUE(EhBaseDeProducao());
    // Changing this user name alone is enough to break the match with the stored value.
    Aplicacao->UsuarioOracle = QStringLiteral("COPIA");
    EXPECT_FALSE(EhBaseDeProducao());
}

TEST_F(ServicosTest, DiscountBlockAndTransactionMap) {
    Executa("insert into FAT_CLIENTE (CLIENTE, NOME, BLOQUEADO_PARA_DESCONTO) values (5, 'Cliente', 'S')");
    // The insert names no columns, so it depends on their order in the table, which differs from
    // the argument order of RetornaTipoTransacao: 1, 2, 1 here against 1, 1, 2 there.
    Executa("insert into FAT_MAPA_TIPO_TRANSACAO values (1, 2, 1, 'E01', 'E02')");
    EXPECT_TRUE(ValidaClienteBloqueadoParaDesconto(5));
    EXPECT_FALSE(ValidaClienteBloqueadoParaDesconto(0));
    EXPECT_EQ(RetornaTipoTransacao(1, 1, 2, QStringLiteral("E01")), QStringLiteral("E02"));
}

TEST_F(ServicosTest, StoredSkinIsAppliedAndPadraoReturnsToTheStandardLook) {
    Aplicacao->Usuario = 1;
    VerificaSkin();
    EXPECT_FALSE(dxSkinController1().UseSkins);
    Executa("update GER_USUARIO set SKIN = 'Escuro' where USUARIO = 1");
    VerificaSkin();
    EXPECT_TRUE(dxSkinController1().UseSkins);
    EXPECT_EQ(dxSkinController1().SkinCarregada, QStringLiteral("SKIN_ESCURO"));
    // An unknown name changes nothing; the skin already loaded stays in use.
    TrocaSkin(QStringLiteral("Inexistente"));
    EXPECT_TRUE(dxSkinController1().UseSkins);
    EXPECT_EQ(dxSkinController1().SkinCarregada, QStringLiteral("SKIN_ESCURO"));
    TrocaSkin(QStringLiteral("Padrão"));
    EXPECT_FALSE(dxSkinController1().UseSkins);
}

// One stored record with a picture, as a register dataset holds it after its open.
class ReduzImagemTest : public ::testing::Test {
protected:
    void SetUp() override {
        cds.FieldDefs.Add(QStringLiteral("CODIGO"), ftInteger);
        cds.FieldDefs.Add(QStringLiteral("FOTO"), ftBlob);
        cds.CreateDataSet();
        cds.Append();
        cds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(1);
        cds.FieldByName(QStringLiteral("FOTO")).SetAsBytes(kGuardada);
        cds.Post();
        cds.MergeChangeLog();
    }
    QString Arquivo(const QByteArray& dados) {
        const QString caminho = pasta.filePath(QStringLiteral("foto.jpg"));
        QFile arquivo(caminho);
        // Truncated because successive cases reuse one file name. The file is closed when arquivo
        // goes out of scope, before the caller uses the path.
        EXPECT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        arquivo.write(dados);
        return caminho;
    }
    static QByteArray Jpeg(int largura, int altura) {
        QImage imagem(largura, altura, QImage::Format_RGB32);
        imagem.fill(Qt::red);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        imagem.save(&buffer, "JPEG");
        return buffer.data();
    }
    QByteArray Foto() const { return cds.FieldByName(QStringLiteral("FOTO")).AsBytes(); }

    const QByteArray kGuardada = Jpeg(8, 8);
    QTemporaryDir pasta;
    TClientDataSet cds;
    ScriptedDialogs dialogos;
};

TEST_F(ReduzImagemTest, JpegIsShrunkIntoTheFieldOfTheCurrentRecord) {
    ReduzImagemJPG(Arquivo(Jpeg(120, 40)), 30, 60, cds, QStringLiteral("FOTO"));
    // The new picture is in the field but not posted; that is left to the caller.
    EXPECT_EQ(cds.State(), TDataSetState::dsEdit);
    // The arguments give height 30, then width 60. Proportions are not kept: 120 × 40 is 3 to 1,
    // the result 2 to 1.
    EXPECT_EQ(QImage::fromData(Foto(), "JPEG").size(), QSize(60, 30));
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(ReduzImagemTest, PictureThatCannotBeReadLeavesTheStoredOne) {
    // Plain text, an empty file and a JPEG cut after 60 bytes. Each must throw and leave the
    // dataset browsing, so that a failure does not leave the record in edit mode.
    const QByteArray casos[] = {QByteArray("não é uma imagem"), QByteArray(), Jpeg(40, 40).left(60)};
    for (const QByteArray& dados : casos) {
        EXPECT_THROW(ReduzImagemJPG(Arquivo(dados), 30, 60, cds, QStringLiteral("FOTO")), Exception);
        EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(Foto(), kGuardada);
    }
}

TEST_F(ReduzImagemTest, MissingFileIsToldAndTheStoredPictureStays) {
    // A missing file ends in a dialog and a normal return, unlike the unreadable ones, which
    // throw.
    ReduzImagemJPG(pasta.filePath(QStringLiteral("nenhuma.jpg")), 30, 60, cds, QStringLiteral("FOTO"));
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Arquivo não encontrado."));
    EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Foto(), kGuardada);
}
