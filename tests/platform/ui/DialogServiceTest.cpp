#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/ui/DialogService.h"

namespace {

// Switches to headless mode with the log in a temporary folder.
class HeadlessDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        previousMode_ = Dialogs().Mode();
        Dialogs().SetMode(TDialogMode::Headless);
        Dialogs().SetHeadlessLogFile(dir_.filePath("logeis.txt"));
    }
    void TearDown() override {
        Dialogs().SetMode(previousMode_);
        Dialogs().SetHeadlessLogFile(QString());
    }
    QString Log() const {
        QFile file(dir_.filePath("logeis.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QTemporaryDir dir_;
    TDialogMode previousMode_{};
};

}  // namespace

TEST(DialogDefaults, DefaultButtonPrefersOkThenYesThenRetry) {
    EXPECT_EQ(DefaultButton({mbYes, mbNo, mbOK}), mbOK);
    EXPECT_EQ(DefaultButton({mbYes, mbNo}), mbYes);
    EXPECT_EQ(DefaultButton({mbAbort, mbRetry, mbIgnore}), mbRetry);
    EXPECT_EQ(DefaultButton({mbNo, mbCancel}), mbNo);
}

TEST(DialogDefaults, RunWithoutDisplayStartsHeadless) {
    // The tests run with QT_QPA_PLATFORM=offscreen: no dialog may wait for a user.
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "offscreen");
    EXPECT_EQ(Dialogs().Mode(), TDialogMode::Headless);
}

TEST_F(HeadlessDialogs, MessagesGoToTheLogAndQuestionsGetTheDefault) {
    EXPECT_EQ(Dialogs().ShowMessage({"Arquivo não encontrado", mtError, {mbOK}, "Erro", {}}), mrOk);
    EXPECT_EQ(Dialogs().ShowMessage({"Confirma?", mtConfirmation, {mbYes, mbNo}, "Confirmação", {}}), mrYes);
    QString valor;
    EXPECT_FALSE(Dialogs().ShowInput({"Título", "Informe", "10"}, valor));
    EXPECT_EQ(valor, "10");

    const QStringList lines = Log().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("] : Arquivo não encontrado")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].startsWith("["));
    EXPECT_TRUE(lines[1].endsWith("] : Confirma?"));
}

TEST(ScriptedDialogsMode, AnswersInOrderThenDefaultsAndRecordsWhatWasShown) {
    Dialogs().ClearScript();
    Dialogs().SetMode(TDialogMode::Scripted);
    Dialogs().QueueAnswer(mrNo);
    Dialogs().QueueInput("42");
    Dialogs().QueueInput(QString(), false);

    EXPECT_EQ(Dialogs().ShowMessage({"Primeira", mtConfirmation, {mbYes, mbNo}, "C", {{mbYes, "&Sim"}}}),
              mrNo);
    EXPECT_EQ(Dialogs().ShowMessage({"Segunda", mtConfirmation, {mbYes, mbNo}, "C", {}}), mrYes);
    QString valor;
    EXPECT_TRUE(Dialogs().ShowInput({"T", "P", "padrão"}, valor));
    EXPECT_EQ(valor, "42");
    EXPECT_FALSE(Dialogs().ShowInput({"T", "P", "padrão"}, valor));
    EXPECT_EQ(valor, "padrão");

    const auto shown = Dialogs().Shown();
    Dialogs().ClearScript();
    Dialogs().SetMode(TDialogMode::Headless);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].Message.Text, "Primeira");
    EXPECT_EQ(shown[0].Message.ButtonCaptions.at(mbYes), "&Sim");
    EXPECT_TRUE(shown[2].IsInput);
    EXPECT_EQ(shown[3].InputText, "padrão");
}
