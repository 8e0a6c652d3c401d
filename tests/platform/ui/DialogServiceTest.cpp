/*
 * Drives the dialog service through its modes: headless, where a box is answered by rule and
 * logged, and scripted, where queued answers are used and the boxes recorded. Dialogs() is one
 * object shared by the tests, so its mode, log path and script outlive a test unless the test
 * resets them. The pure choices of a button are tested apart from it, by calling DefaultButton and
 * HeadlessButton directly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "platform/ui/DialogService.h"

namespace {

// Switches to headless mode with the log in a temporary folder.
class HeadlessDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The mode has to be read before it is switched, or TearDown would restore Headless.
        previousMode_ = Dialogs().Mode();
        Dialogs().SetMode(TDialogMode::Headless);
        Dialogs().SetHeadlessLogFile(dir_.filePath("logeis.txt"));
    }
    void TearDown() override {
        Dialogs().SetMode(previousMode_);
        // The folder is deleted with the fixture right after this, so the shared service must not
        // keep a path into it.
        Dialogs().SetHeadlessLogFile(QString());
    }
    QString Log() const {
        QFile file(dir_.filePath("logeis.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // GoogleTest builds a new fixture for each test, so each one has its own folder and its log
    // starts empty. That is what makes exact line counts possible.
    QTemporaryDir dir_;
    TDialogMode previousMode_{};
};

}  // namespace

// Runs first: nothing has set the mode yet. The tests run offscreen, and that must not make the
// service think nobody is there: only the run's own setting does.
TEST(DialogRunMode, PersonIsAtTheScreenUntilTheRunSaysOtherwise) {
    // Without the offscreen platform the next check would prove nothing, hence the hard stop.
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "offscreen");
    EXPECT_EQ(Dialogs().Mode(), TDialogMode::OnScreen);
    Dialogs().SetMode(TDialogMode::Headless);
    EXPECT_EQ(Dialogs().Mode(), TDialogMode::Headless);
    Dialogs().SetMode(TDialogMode::OnScreen);
}

TEST(DialogDefaults, DefaultButtonPrefersOkThenYesThenRetry) {
    // The order of the list does not matter: OK comes last here and still wins.
    EXPECT_EQ(DefaultButton({mbYes, mbNo, mbOK}), mbOK);
    EXPECT_EQ(DefaultButton({mbYes, mbNo}), mbYes);
    EXPECT_EQ(DefaultButton({mbAbort, mbRetry, mbIgnore}), mbRetry);
    EXPECT_EQ(DefaultButton({mbNo, mbCancel}), mbNo);
}

TEST(DialogDefaults, HeadlessAnswerIsTheBoxsOwnElseTheOneThatChangesNothing) {
    struct Caso {
        const char* nome;
        TMsgDlgButtons botoes;
        std::optional<TMsgDlgBtn> propria;
        TMsgDlgBtn esperado;
    };
    // With no answer of its own a box gets the most cautious button: Cancel before No, and Abort
    // before Retry. An own answer counts only if it is one of the buttons, so Yes on an OK and
    // Cancel box falls back to Cancel.
    const Caso casos[] = {
        {"yes or no", {mbYes, mbNo}, std::nullopt, mbNo},
        {"yes, no or cancel", {mbYes, mbNo, mbCancel}, std::nullopt, mbCancel},
        {"ok or cancel", {mbOK, mbCancel}, std::nullopt, mbCancel},
        {"abort, retry or ignore", {mbAbort, mbRetry, mbIgnore}, std::nullopt, mbAbort},
        {"plain message", {mbOK}, std::nullopt, mbOK},
        {"the box's own answer", {mbYes, mbNo}, mbYes, mbYes},
        {"own answer that is no button", {mbOK, mbCancel}, mbYes, mbCancel},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TMessageDialogSpec box{"?", mtConfirmation, caso.botoes, {}, {}, caso.propria};
        EXPECT_EQ(HeadlessButton(box), caso.esperado);
    }
}

TEST_F(HeadlessDialogs, MessagesGoToTheLogAndQuestionsSayTheAnswerTaken) {
    EXPECT_EQ(Dialogs().ShowMessage({"Arquivo não encontrado", mtError, {mbOK}, "Erro", {}, {}}), mrOk);
    EXPECT_EQ(Dialogs().ShowMessage({"Confirma?", mtConfirmation, {mbYes, mbNo}, "Confirmação", {}, {}}),
              mrNo);
    EXPECT_EQ(Dialogs().ShowMessage({"Segue?", mtConfirmation, {mbYes, mbNo}, "Confirmação", {}, mbYes}),
              mrYes);
    QString valor;
    // The result is false, yet valor still receives the proposed text, so a caller must look at
    // the result to know that nobody confirmed it.
    EXPECT_FALSE(Dialogs().ShowInput({"Título", "Informe", "10"}, valor));
    EXPECT_EQ(valor, "10");

    // One line per dialog; skipping empty parts drops the piece after the last line break. The
    // plain message has no arrow because there was nothing to choose.
    const QStringList lines = Log().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith("] : Arquivo não encontrado")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].startsWith("["));
    EXPECT_TRUE(lines[1].endsWith("] : Confirma? -> Não")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith("] : Segue? -> Sim")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith("] : Informe -> 10")) << lines[3].toStdString();
}

TEST_F(HeadlessDialogs, LogThatCannotBeWrittenSendsTheMessageToTheErrorOutput) {
    // A folder where the file should be: the log cannot be opened for writing.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("logeis.txt"));
    ::testing::internal::CaptureStderr();
    Dialogs().ShowMessage(
        {"[Erro 2004] Não consegui conectar com o banco de dados.", mtError, {mbOK}, "", {}, {}});
    const QString erro = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(erro.contains("] : [Erro 2004] Não consegui conectar com o banco de dados."))
        << erro.toStdString();
}

TEST(ScriptedDialogsMode, AnswersInOrderThenDefaultsAndRecordsWhatWasShown) {
    // Leftovers of an earlier script would be used up first and shift the answers below.
    Dialogs().ClearScript();
    Dialogs().SetMode(TDialogMode::Scripted);
    Dialogs().QueueAnswer(mrNo);
    Dialogs().QueueInput("42");
    Dialogs().QueueInput(QString(), false);

    EXPECT_EQ(Dialogs().ShowMessage({"Primeira", mtConfirmation, {mbYes, mbNo}, "C", {{mbYes, "&Sim"}}, {}}),
              mrNo);
    // The answer queue is empty by now, and the two waiting inputs do not serve a message. The
    // scripted default is Yes, where headless mode would take No for the same buttons.
    EXPECT_EQ(Dialogs().ShowMessage({"Segunda", mtConfirmation, {mbYes, mbNo}, "C", {}, {}}), mrYes);
    QString valor;
    EXPECT_TRUE(Dialogs().ShowInput({"T", "P", "padrão"}, valor));
    EXPECT_EQ(valor, "42");
    // The second input was queued as refused, so the proposed text is returned, not the queued
    // one.
    EXPECT_FALSE(Dialogs().ShowInput({"T", "P", "padrão"}, valor));
    EXPECT_EQ(valor, "padrão");

    // A copy, because ClearScript follows. The service is reset before the assertions, since a
    // failing ASSERT leaves the test at once and would skip the reset.
    const auto shown = Dialogs().Shown();
    Dialogs().ClearScript();
    Dialogs().SetMode(TDialogMode::Headless);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].Message.Text, "Primeira");
    EXPECT_EQ(shown[0].Message.ButtonCaptions.at(mbYes), "&Sim");
    EXPECT_TRUE(shown[2].IsInput);
    EXPECT_EQ(shown[3].InputText, "padrão");
}
