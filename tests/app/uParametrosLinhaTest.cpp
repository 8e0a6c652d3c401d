/*
 * Checks how command-line switches are read and how a relaunched copy takes over from the process
 * that started it. The switch tests pass parameter lists to lookup functions and compare the text
 * or mode that comes back. The relaunch tests work through environment variables: one function
 * fills the environment meant for the child, another reads this process's own, and the test
 * carries the value across. That environment is shared by the whole test process, so a variable
 * set here has to be consumed or unset afterwards.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include "app/uParametrosLinha.h"

namespace {

// One row of the switch table; an empty esperado stands both for an absent key and for a key
// without a value.
struct CasoChave {
    const char* nome;
    QStringList parametros;
    const char* chave;
    bool maiusculas;
    const char* esperado;
};

}  // namespace

TEST(ParametrosLinhaTest, KeyedSwitchesFollowTheirRecognitionRule) {
    // The key is compared on the parameter as given, but the value comes from the trimmed one: "
    // /REV=3" finds nothing, while "/REV=3  " gives 3. A value ends at a second =, so /SEN=abc=def
    // yields ABC.
    const CasoChave casos[] = {
        {"lower-case key and value are upper-cased", {"/usu=demo"}, "/USU", true, "DEMO"},
        {"password cut at its own =", {"/SEN=abc=def"}, "/SEN", true, "ABC"},
        {"later parameter wins", {"/EMP=1", "/EMP=2"}, "/EMP", false, "2"},
        {"company keeps blanks after =", {"/EMP= 1"}, "/EMP", false, " 1"},
        {"key test is on the untrimmed parameter", {"  /REV=3"}, "/REV", false, ""},
        {"value of the trimmed parameter", {"/REV=3  "}, "/REV", false, "3"},
        {"longer key is another switch", {"/USUARIO=X"}, "/USU", true, ""},
        {"key without value", {"/MEN"}, "/MEN", false, ""},
        {"absent", {"/PRO=1"}, "/USU", true, ""},
    };
    for (const CasoChave& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(ParametroChave(caso.parametros, QString::fromLatin1(caso.chave), caso.maiusculas),
                  QString::fromUtf8(caso.esperado));
    }
}

TEST(ParametrosLinhaTest, ProcessSwitchIsFoundInsideLongerKeys) {
    // Unlike the keyed lookup, this one accepts /PRO as part of a longer key and keeps everything
    // after the first =, so /PROCESSO=7=b gives 7=b.
    EXPECT_EQ(ParametroProcesso({QStringLiteral("/pro=12")}), QStringLiteral("12"));
    EXPECT_EQ(ParametroProcesso({QStringLiteral("/PROCESSO=7=b")}), QStringLiteral("7=b"));
    EXPECT_EQ(ParametroProcesso({QStringLiteral("/PRO=1"), QStringLiteral("/PRO=2")}), QStringLiteral("2"));
    EXPECT_EQ(ParametroProcesso({QStringLiteral("/USU=X")}), QString());
}

TEST(ParametrosLinhaTest, AutomaticRunSwitchIsUpperCased) {
    EXPECT_EQ(ParametroAutomatico({QStringLiteral("/aut=s")}), QStringLiteral("S"));
    EXPECT_EQ(ParametroAutomatico({QStringLiteral("/AUT")}), QString());
}

TEST(ParametrosLinhaTest, RelaunchCarriesThePasswordWholeAndOnlyOnce) {
    QProcessEnvironment ambiente;
    // As a switch value this password would end at abc; through the environment it arrives whole.
    PreparaSenhaRelancamento(ambiente, QStringLiteral("abc=def"));
    // Plays the started child, which would find the prepared value in its own environment.
    qputenv(VariavelSenhaRelancamento,
            ambiente.value(QString::fromLatin1(VariavelSenhaRelancamento)).toUtf8());
    EXPECT_EQ(TomaSenhaRelancamento(), QStringLiteral("abc=def"));
    // Taking the password also removes it, so a second call finds nothing.
    EXPECT_EQ(TomaSenhaRelancamento(), QString());
}

TEST(ParametrosLinhaTest, SwitchesDecideWhetherAPersonIsAtTheScreen) {
    struct Caso {
        const char* nome;
        QStringList parametros;
        const char* senhaHerdada;
        TDialogMode esperado;
    };
    // Headless comes from /AUT=S in either case or from /PRO beside /MEN. The relaunched copy is
    // headless because of its /AUT=S, not its inherited password: the row above it has that
    // password too and stays on screen.
    const Caso casos[] = {
        {"no switches", {}, "", TDialogMode::OnScreen},
        {"automatic batch", {"/aut=s"}, "", TDialogMode::Headless},
        {"batch switch off", {"/AUT=N"}, "", TDialogMode::OnScreen},
        // A login from the switches is a person's shortcut, also with the password in the environment.
        {"user and password", {"/USU=demo", "/SEN=x"}, "", TDialogMode::OnScreen},
        {"user alone", {"/USU=demo"}, "", TDialogMode::OnScreen},
        {"user with a password in the environment", {"/USU=demo"}, "x", TDialogMode::OnScreen},
        {"relaunched copy", {"/USU=demo", "/EMP=1", "/REV=1", "/AUT=S"}, "x", TDialogMode::Headless},
        {"scheduled process", {"/PRO=3", "/MEN=42900"}, "", TDialogMode::Headless},
        {"menu alone", {"/MEN=42900"}, "", TDialogMode::OnScreen},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Set on every pass, so the password of one row does not carry over to the next.
        qputenv(VariavelSenhaRelancamento, caso.senhaHerdada);
        EXPECT_EQ(ModoExecucao(caso.parametros), caso.esperado);
    }
    qunsetenv(VariavelSenhaRelancamento);
}

namespace {

// The pause of an automatic login with the predecessor named as a relaunch names it; its length in ms.
qint64 Pausa(const QString& anterior, int maximoMs) {
    // An empty name stands for a start that is no relaunch, so a value left by an earlier call has
    // to go.
    if (anterior.isEmpty()) {
        qunsetenv(VariavelCopiaAnterior);
    } else {
        qputenv(VariavelCopiaAnterior, anterior.toLatin1());
    }
    QElapsedTimer relogio;
    relogio.start();
    PausaLoginAutomatico(maximoMs);
    return relogio.elapsed();
}

}  // namespace

TEST(ParametrosLinhaTest, RelaunchNamesThisProcessAsThePredecessor) {
    QProcessEnvironment ambiente;
    PreparaCopiaAnterior(ambiente);
    EXPECT_EQ(ambiente.value(QString::fromLatin1(VariavelCopiaAnterior)).toLongLong(),
              QCoreApplication::applicationPid());
}

TEST(ParametrosLinhaTest, ARelaunchedCopyWaitsForItsPredecessorToEndAndNoLonger) {
    QProcess anterior;
    anterior.start(QStringLiteral("sleep"), {QStringLiteral("0.4")});
    ASSERT_TRUE(anterior.waitForStarted());
    const QString pid = QString::number(anterior.processId());
    const qint64 esperou = Pausa(pid, 5000);
    // The child sleeps 400 ms, but part of that passes before the clock starts, hence 300. Staying
    // under 2000 shows that the end of the child, not the 5000 ms limit, ended the pause.
    EXPECT_GE(esperou, 300) << "the login must not start before the predecessor has ended";
    EXPECT_LT(esperou, 2000);
    EXPECT_TRUE(qEnvironmentVariableIsEmpty(VariavelCopiaAnterior));
    anterior.waitForFinished();

    // A predecessor already gone costs nothing.
    EXPECT_LT(Pausa(pid, 5000), 200);
}

TEST(ParametrosLinhaTest, AStartThatIsNoRelaunchPausesTheWholeTime) {
    EXPECT_GE(Pausa(QString(), 300), 300);
    // A name that is no number identifies no process, so the full pause applies.
    EXPECT_GE(Pausa(QStringLiteral("abc"), 300), 300);
}

TEST(ParametrosLinhaTest, APredecessorThatDoesNotEndIsWaitedForAtMostTheWholePause) {
    QProcess anterior;
    anterior.start(QStringLiteral("sleep"), {QStringLiteral("5")});
    ASSERT_TRUE(anterior.waitForStarted());
    const qint64 esperou = Pausa(QString::number(anterior.processId()), 300);
    // The child sleeps 5 s, so here the 300 ms maximum is what ends the pause.
    EXPECT_GE(esperou, 300);
    EXPECT_LT(esperou, 2000);
    // QProcess complains when destroyed while its child still runs, so the sleep is stopped and
    // waited for first.
    anterior.kill();
    anterior.waitForFinished();
}
