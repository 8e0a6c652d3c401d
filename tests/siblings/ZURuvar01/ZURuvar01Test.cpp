/*
 * Drives the ZURuvar01 library through exports looked up by name: SQL date literals, calendar
 * arithmetic, text checks and a cipher whose key lives in a file. Text goes in as a pointer with a
 * length and comes back in a ZUTexto, which the test copies and then hands to DLL_Libera. The
 * cipher tests depend on a key folder that is set in the library and stays in force for later
 * calls, so each sets its own folder before enciphering. The last test starts helper processes
 * that race to make one key.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "platform/datetime/DateTime.h"
#include "platform/libs/SiblingLibrary.h"
#include "siblings/ZURuvar01/ZURuvar01.h"
#include "support/PrintQString.h"

namespace {

// Calls the library through its exports, the way the helper library does.
class ZURuvar01Test : public ::testing::Test {
protected:
    TSiblingLibrary& lib = TSiblingLibrary::Bind("ZURuvar01");

    // The result only borrows the buffer of s, so the export must be called in the same full
    // expression when s is a temporary, as in In("abc"). The length counts UTF-16 units, not
    // characters or bytes.
    static ZUTextoIn In(const QString& s) {
        return {reinterpret_cast<const char16_t*>(s.utf16()), int32_t(s.size())};
    }

    // The QString constructor copies the characters, so it has to run before DLL_Libera; after the
    // release t.Dados must not be read. Call it once for each filled ZUTexto.
    QString Take(ZUTexto& t) {
        QString s(reinterpret_cast<const QChar*>(t.Dados), t.Tamanho);
        lib.Export<void (*)(ZUTexto*)>("DLL_Libera")(&t);
        return s;
    }

    // Nothing checks the function type given to Export against the real export, so name must be
    // one with exactly this signature, here DLL_DataPSql or DLL_DataHoraPSql.
    QString Literal(const char* name, double value, const QString& kind) {
        ZUTexto t{};
        lib.Export<void (*)(ZUTexto*, double, ZUTextoIn)>(name)(&t, value, In(kind));
        return Take(t);
    }

    // Returns the success flag; the text (result or reason) goes to out.
    bool Cipher(const char* name, const QString& text, QString& out) {
        ZUTexto t{};
        // Text comes back on failure too, so Take runs whatever ok says and the reason is released
        // like a result.
        const int32_t ok = lib.Export<int32_t (*)(ZUTexto*, ZUTextoIn)>(name)(&t, In(text));
        out = Take(t);
        return ok == 1;
    }

    void UseKeyFolder(const QString& folder) {
        lib.Export<void (*)(ZUTextoIn)>("DLL_DefineDiretorioChave")(In(folder));
    }

    QString Text1(const char* name, const QString& a) {
        ZUTexto t{};
        lib.Export<void (*)(ZUTexto*, ZUTextoIn)>(name)(&t, In(a));
        return Take(t);
    }
};

}  // namespace

TEST_F(ZURuvar01Test, DateLiteralsPerDatabaseKind) {
    const TDateTime when = EncodeDateTime(2019, 3, 1, 10, 20, 30, 0);
    struct Case {
        const char* kind;
        const char* date;
        const char* dateTime;
    };
    // The last row shows that the kind is matched without regard to case or surrounding spaces.
    const Case cases[] = {
        {"ORACLE", "TO_DATE('01/03/2019','DD/MM/YYYY')",
         "TO_DATE('01/03/2019 10:20:30','DD/MM/YYYY HH24:MI:SS')"},
        {"SQLSERVER", "convert(datetime, '2019-03-01T00:00:00', 126)",
         "convert(datetime, '2019-03-01T10:20:30', 126)"},
        {"INTERBASE", "CAST('2019-03-01' AS DATE)", "CAST('2019-03-01 10:20:30' AS TIMESTAMP)"},
        {"DB2", "DATE('2019-03-01')", "TIMESTAMP('2019-03-01 10:20:30')"},
        {" oracle ", "TO_DATE('01/03/2019','DD/MM/YYYY')",
         "TO_DATE('01/03/2019 10:20:30','DD/MM/YYYY HH24:MI:SS')"},
    };
    for (const auto& c : cases) {
        // The same value, with its 10:20:30, goes to the date-only export, which has to drop the
        // time.
        EXPECT_EQ(Literal("DLL_DataPSql", when, c.kind), c.date);
        EXPECT_EQ(Literal("DLL_DataHoraPSql", when, c.kind), c.dateTime);
    }
    // Literals do not follow the switched process settings.
    TFormatSettingsGuard guard;
    // A literal that followed the process separator would come out as 01-03-2019.
    FormatSettings().DateSeparator = '-';
    EXPECT_EQ(Literal("DLL_DataPSql", when, "ORACLE"), "TO_DATE('01/03/2019','DD/MM/YYYY')");
}

TEST_F(ZURuvar01Test, CalendarArithmetic) {
    auto somaMes = lib.Export<double (*)(double, int32_t)>("DLL_SomaMes");
    auto somaAno = lib.Export<double (*)(double, int32_t)>("DLL_SomaAno");
    auto difMes = lib.Export<int32_t (*)(double, double)>("DLL_DifMes");
    auto juliano = lib.Export<int32_t (*)(double)>("DLL_Juliano");
    auto ultimo = lib.Export<double (*)(double)>("DLL_UltimoDiaTdt");
    auto primeiro = lib.Export<double (*)(double)>("DLL_PrimeiroDiaTdt");
    // A day missing from the target month falls back to that month's last day: 31 January plus one
    // month is 28 February.
    EXPECT_EQ(somaMes(EncodeDate(2019, 1, 31), 1), EncodeDate(2019, 2, 28));
    EXPECT_EQ(somaAno(EncodeDate(2020, 2, 29), 1), EncodeDate(2021, 2, 28));
    EXPECT_EQ(difMes(EncodeDate(2019, 1, 15), EncodeDate(2019, 3, 15)), 2);
    // Only completed months count: 15 January to 14 March is one day short of two.
    EXPECT_EQ(difMes(EncodeDate(2019, 1, 15), EncodeDate(2019, 3, 14)), 1);
    EXPECT_EQ(difMes(EncodeDate(2019, 3, 15), EncodeDate(2019, 1, 15)), -2);
    // 28 is less than 31, yet the month counts as complete because 28 February ends its month.
    EXPECT_EQ(difMes(EncodeDate(2019, 1, 31), EncodeDate(2019, 2, 28)), 1);
    for (int day = 3; day <= 9; ++day) {  // 3 March 2019 was a Sunday
        // Modulo 7, Sunday gives 1 and Saturday 0: day 3 gives (3 - 2) % 7 = 1, day 9 gives 7 % 7
        // = 0.
        EXPECT_EQ(juliano(EncodeDate(2019, 3, day)) % 7, (day - 2) % 7) << day;
    }
    // The raw TDateTime serial of this day is -6, and in C++ -6 % 7 is -6, so the expected 1 rules
    // out returning that serial unchanged.
    EXPECT_EQ(juliano(EncodeDate(1899, 12, 24)) % 7, 1);  // a Sunday before the origin
    EXPECT_EQ(ultimo(EncodeDateTime(2024, 2, 10, 8, 0, 0, 0)), EncodeDate(2024, 2, 29));
    EXPECT_EQ(primeiro(EncodeDate(2024, 2, 10)), EncodeDate(2024, 2, 1));
    EXPECT_EQ(lib.Export<int32_t (*)(double)>("DLL_Ano")(EncodeDate(2024, 2, 10)), 2024);
    EXPECT_EQ(lib.Export<int32_t (*)(double)>("DLL_Mes")(EncodeDate(2024, 2, 10)), 2);
}

TEST_F(ZURuvar01Test, YearMonthTexts) {
    auto soma = [&](const QString& am, int n) {
        ZUTexto t{};
        lib.Export<void (*)(ZUTexto*, ZUTextoIn, int32_t)>("DLL_SomaMesAnoMes")(&t, In(am), n);
        return Take(t);
    };
    EXPECT_EQ(soma("201912", 1), "202001");
    EXPECT_EQ(soma("201901", -1), "201812");
    // Month 13 is refused with an empty text instead of being carried into the next year.
    EXPECT_EQ(soma("201913", 1), "");
    EXPECT_EQ(Text1("DLL_AmPMesAno", "201903"), "03/2019");
    EXPECT_EQ(Text1("DLL_AmPMesAno", "20190315"), "03/2019");
    EXPECT_EQ(Text1("DLL_AmPMesAno", "x"), "");
    auto dmaPAmd = lib.Export<int32_t (*)(ZUTextoIn)>("DLL_DmaPAmd");
    // The integer is year * 10000 + month * 100 + day; an impossible date gives 0.
    EXPECT_EQ(dmaPAmd(In("15/03/2019")), 20190315);
    EXPECT_EQ(dmaPAmd(In("31/02/2019")), 0);
    ZUTexto t{};
    lib.Export<void (*)(ZUTexto*, double)>("DLL_StrAno4")(&t, EncodeDate(2019, 3, 1));
    EXPECT_EQ(Take(t), "2019");
}

TEST_F(ZURuvar01Test, TextTests) {
    auto isDate = lib.Export<int32_t (*)(ZUTextoIn)>("DLL_IsDate");
    auto isNumber = lib.Export<int32_t (*)(ZUTextoIn)>("DLL_IsNumber");
    auto numStr = lib.Export<int32_t (*)(ZUTextoIn, char16_t)>("DLL_NumStr");
    EXPECT_EQ(isDate(In("01/03/2019")), 1);
    // A date mask with nothing typed in does not count as a date.
    EXPECT_EQ(isDate(In("  /  /    ")), 0);
    EXPECT_EQ(isDate(In("31/02/2019")), 0);
    EXPECT_EQ(isNumber(In("12,5")), 1);
    EXPECT_EQ(isNumber(In("12a")), 0);
    // The result is not the number of fields, which would be four with the empty one.
    EXPECT_EQ(numStr(In("a;b;;c"), u';'), 3);
    ZUTexto t{};
    // The first text is a set of characters, each removed wherever it occurs; the sequence ".-/"
    // itself never appears in the input.
    lib.Export<void (*)(ZUTexto*, ZUTextoIn, ZUTextoIn)>("DLL_RetiraStrings")(&t, In(".-/"),
                                                                              In("12.345.678/0001-90"));
    EXPECT_EQ(Take(t), "12345678000190");
}

TEST_F(ZURuvar01Test, CipherRoundTripIsDeterministicAndAuthenticated) {
    QTemporaryDir folder;
    UseKeyFolder(folder.path());
    QString a, b, back;
    const QString secret = QString::fromUtf8("Senha çom acentos 123");
    ASSERT_TRUE(Cipher("DLL_Cript", secret, a)) << a.toStdString();
    ASSERT_TRUE(Cipher("DLL_Cript", secret, b));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, secret);
    ASSERT_TRUE(Cipher("DLL_DeCript", a, back));
    EXPECT_EQ(back, secret);
    QString other;
    ASSERT_TRUE(Cipher("DLL_Cript", "senha", other));
    EXPECT_NE(other, a);

    QString tampered = a;
    // The replacement always differs from the original and is still a base64 letter, so the
    // refusal comes from the authentication and not from the decoding.
    tampered[5] = tampered[5] == 'A' ? 'B' : 'A';
    QString reason;
    EXPECT_FALSE(Cipher("DLL_DeCript", tampered, reason));
    EXPECT_EQ(reason,
              QString::fromUtf8("O texto não foi cifrado com a chave [%1]: veio de outra instalação ou "
                                "foi alterado.")
                  .arg(QDir(folder.path()).filePath("quelta.key")));
    EXPECT_FALSE(Cipher("DLL_DeCript", "not base64!", reason));
    QString empty;
    EXPECT_TRUE(Cipher("DLL_Cript", "", empty));
    EXPECT_EQ(empty, "");
}

TEST_F(ZURuvar01Test, KeyFileIsCreatedOwnerOnlyAndReused) {
    QTemporaryDir folder;
    UseKeyFolder(folder.path());
    QString first;
    ASSERT_TRUE(Cipher("DLL_Cript", "abc", first));
    const QString keyPath = QDir(folder.path()).filePath("quelta.key");
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(keyPath).constData(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 64);

    // The same key file gives the same cipher text after the folder is set again.
    QTemporaryDir elsewhere;
    UseKeyFolder(elsewhere.path());
    QString second;
    ASSERT_TRUE(Cipher("DLL_Cript", "abc", second));
    // Equal texts encipher equally under one key, so a difference here means the second folder got
    // a key of its own.
    EXPECT_NE(first, second);
    UseKeyFolder(folder.path());
    ASSERT_TRUE(Cipher("DLL_Cript", "abc", second));
    EXPECT_EQ(first, second);
}

TEST_F(ZURuvar01Test, CipherFailsClearlyWithoutKeyFolderOrWithBadKey) {
    QString reason;
    UseKeyFolder("");
    EXPECT_FALSE(Cipher("DLL_Cript", "abc", reason));
    EXPECT_TRUE(reason.contains("chave")) << reason.toStdString();

    QTemporaryDir folder;
    QFile bad(QDir(folder.path()).filePath("quelta.key"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("short");
    // QFile buffers its writes, so the file is closed before the library reads it.
    bad.close();
    UseKeyFolder(folder.path());
    EXPECT_FALSE(Cipher("DLL_Cript", "abc", reason));
    EXPECT_TRUE(reason.contains("quelta.key")) << reason.toStdString();
}

// A folder whose key was lost is not a new installation: deciphering says which file is missing
// and makes no key, which would only turn every stored text unreadable for good.
TEST_F(ZURuvar01Test, DecipheringWithoutTheKeyNamesItAndMakesNone) {
    QTemporaryDir origem;
    // The cipher text is genuine, made under another folder's key, so the missing key file is what
    // makes deciphering fail.
    UseKeyFolder(origem.path());
    QString cifrado;
    ASSERT_TRUE(Cipher("DLL_Cript", "senha", cifrado));

    QTemporaryDir perdida;
    UseKeyFolder(perdida.path());
    const QString chave = QDir(perdida.path()).filePath("quelta.key");
    ZUTexto arquivo{};
    // The path is reported even though no file exists there yet.
    lib.Export<void (*)(ZUTexto*)>("DLL_ArquivoChave")(&arquivo);
    EXPECT_EQ(Take(arquivo), chave);
    QString reason;
    EXPECT_FALSE(Cipher("DLL_DeCript", cifrado, reason));
    EXPECT_TRUE(reason.contains("[" + chave + "] não existe")) << reason.toStdString();
    EXPECT_FALSE(QFile::exists(chave));
}

// Programs started together on a new folder race to make its key: each must end up with the one
// key that won, never with a half-written file.
TEST(ZURuvar01Chave, ProgramsStartingTogetherShareOneWholeKey) {
    // On Linux this link leads to the running test program, so the helper is found beside it
    // whatever the working directory.
    const QString ajudante =
        QFileInfo(QFile::symLinkTarget("/proc/self/exe")).dir().filePath("cifra-concorrente");
    ASSERT_TRUE(QFileInfo(ajudante).isExecutable()) << ajudante.toStdString();
    constexpr int Programas = 16;
    for (int rodada = 0; rodada < 3; ++rodada) {
        SCOPED_TRACE(rodada);
        QTemporaryDir pasta;
        const QString inicio = pasta.filePath("inicio");
        // A QProcess can be neither copied nor moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QProcess>> processos;
        for (int i = 0; i < Programas; ++i) {
            auto& processo = processos.emplace_back(std::make_unique<QProcess>());
            processo->start(ajudante, {pasta.path(), inicio});
            // Each helper must be running before the start file appears, or the late ones would
            // find the key already made.
            ASSERT_TRUE(processo->waitForStarted());
        }
        // The helpers poll only for the file's existence, so creating it empty releases them all
        // at about the same moment.
        QFile(inicio).open(QIODevice::WriteOnly);
        QSet<QByteArray> textos;
        for (auto& processo : processos) {
            ASSERT_TRUE(processo->waitForFinished(30000));
            EXPECT_EQ(processo->exitCode(), 0) << processo->readAllStandardError().toStdString();
            textos.insert(processo->readAllStandardOutput());
        }
        // The cipher is deterministic and the helpers encipher the same text, so a single distinct
        // output means they all used the same key.
        EXPECT_EQ(textos.size(), 1);
        // entryList sorts by name; the exact list also shows that the losers of the race leave no
        // visible temporary file behind.
        EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList({"inicio", "quelta.key"}));
    }
}
