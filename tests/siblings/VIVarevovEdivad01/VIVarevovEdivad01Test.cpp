// The general-functions library bound by name: the database-version check of its initialisation,
// its version text and the program build check against GER_VERSAO_PROGRAMA.
#include <gtest/gtest.h>

#include <memory>

#include "platform/libs/SiblingLibrary.h"
#include "siblings/VIVarevovEdivad01/VIVarevovEdivad01.h"
#include "support/TestDatabase.h"

namespace {

// Reaches the library only through exports looked up by name. The function type written at each
// Export call must match the library's declaration exactly, because a lookup by text gives the
// compiler nothing to check it against.
class VIVarevovEdivad01Test : public ::testing::Test {
protected:
    VIVarevovEdivad01Test() : biblioteca(TSiblingLibrary::Load(QStringLiteral("VIVarevovEdivad01"))) {}
    // Runs before the members are destroyed, so the session ends while both the library and the
    // connection it was given still exist. It also runs after tests that never opened the session
    // or have already closed it.
    void TearDown() override { Finaliza(kSessao); }

    static VVTextoIn In(const QString& texto) {
        return VVTextoIn{reinterpret_cast<const char16_t*>(texto.utf16()), int32_t(texto.size())};
    }
    // The copy has to come before DLL_Libera, which takes the buffer back.
    QString Out(VVTexto& texto) {
        const QString valor = QString(reinterpret_cast<const QChar*>(texto.Dados), texto.Tamanho);
        biblioteca->Export<void (*)(VVTexto*)>("DLL_Libera")(&texto);
        return valor;
    }
    bool Inicializa(const QString& versaoBD, intptr_t sessao) {
        return biblioteca->Export<int32_t (*)(VVTextoIn, intptr_t)>("DLL_InicializaFuncoesGerais01")(
                   In(versaoBD), sessao) == 1;
    }
    void Atualiza(void* conexao, intptr_t sessao) {
        biblioteca->Export<void (*)(void*, void*, intptr_t)>("DLL_AtualizaTAplicacaoFuncoesGerais01")(
            nullptr, conexao, sessao);
    }
    void Finaliza(intptr_t sessao) {
        biblioteca->Export<void (*)(intptr_t)>("DLL_FinalizaFuncoesGerais01")(sessao);
    }
    // Empty when the build is accepted, else the library's reason.
    QString Verifica(const QString& programa, const QString& build, intptr_t sessao) {
        VVTexto erro{nullptr, 0};
        const int32_t aceito = biblioteca->Export<int32_t (*)(VVTexto*, VVTextoIn, VVTextoIn, intptr_t)>(
            "DLL_VerificaVersao")(&erro, In(programa), In(build), sessao);
        const QString motivo = Out(erro);
        // Ties the two outputs together: accepted means no reason and refused means a reason.
        // Callers can therefore judge by the returned text alone.
        EXPECT_EQ(aceito == 1, motivo.isEmpty());
        return motivo;
    }

    static constexpr intptr_t kSessao = 0;
    std::unique_ptr<TSiblingLibrary> biblioteca;
    TTestDatabase banco;
};

// Blanks around the version are ignored, while another version or an empty one is refused. The
// refusals use session 7 because session 0 is already open by then and would hide a session opened
// by mistake.
TEST_F(VIVarevovEdivad01Test, InitialisationAcceptsOnlyTheServedDatabaseVersion) {
    EXPECT_TRUE(Inicializa(QStringLiteral("5.17"), kSessao));
    EXPECT_TRUE(Inicializa(QStringLiteral(" 5.17 "), kSessao));
    EXPECT_FALSE(Inicializa(QStringLiteral("5.16"), 7));
    EXPECT_FALSE(Inicializa(QString(), 7));
    // A refused session stays closed.
    EXPECT_TRUE(
        Verifica(QStringLiteral("P"), QStringLiteral("1"), 7).contains(QStringLiteral("não inicializada")));
}

// Asks for the version without initialising any session first.
TEST_F(VIVarevovEdivad01Test, VersionTextIsTheLibrarysOwn) {
    VVTexto versao{nullptr, 0};
    biblioteca->Export<void (*)(VVTexto*)>("DLL_VersaoFuncoesGerais01")(&versao);
    EXPECT_EQ(Out(versao), QStringLiteral("5.17.0.1"));
}

// The minimum is stored as 2024.03.10. A lower-case program name still finds its row, and
// 2024.3.11 passes without the leading zero in its month. An empty build is refused, while OUTRO,
// which has no row, is accepted with any build.
TEST_F(VIVarevovEdivad01Test, BuildCheckComparesWithTheProgramsMinimumBuild) {
    banco.Connection().Execute(QStringLiteral(
        "insert into GER_VERSAO_PROGRAMA (PROGRAMA, VERSAO_MINIMA) values ('XMLENTRADA', '2024.03.10')"));
    ASSERT_TRUE(Inicializa(QStringLiteral("5.17"), kSessao));
    Atualiza(&banco.Connection(), kSessao);

    struct Caso {
        const char* programa;
        const char* build;
        bool aceito;
    };
    for (const Caso& caso :
         {Caso{"XMLENTRADA", "2024.03.10", true}, Caso{"xmlentrada", "2024.3.11", true},
          Caso{"XMLENTRADA", "2024.10.1", true}, Caso{"XMLENTRADA", "2024.03.09", false},
          Caso{"XMLENTRADA", "2023.12.31", false}, Caso{"XMLENTRADA", "", false}, Caso{"OUTRO", "1", true}}) {
        const QString motivo =
            Verifica(QString::fromUtf8(caso.programa), QString::fromUtf8(caso.build), kSessao);
        EXPECT_EQ(motivo.isEmpty(), caso.aceito) << caso.programa << " " << caso.build;
        if (!caso.aceito) {
            // The program name can be fixed in the expected text because each refused case uses
            // XMLENTRADA. The build is quoted as it was passed, so the empty one appears as [].
            EXPECT_EQ(motivo, QStringLiteral(
                                  "A versão [%1] do programa [XMLENTRADA] não é mais aceita. Atualize para "
                                  "a versão [2024.03.10] ou posterior.")
                                  .arg(QString::fromUtf8(caso.build)));
        }
    }
}

// Walks one session through its states using the same question: open without a connection, open
// with one, then closed. Program P has no row, so the middle call is accepted and both refusals
// can only come from the session's state.
TEST_F(VIVarevovEdivad01Test, BuildCheckNeedsTheConnectionAndEndsWithTheSession) {
    ASSERT_TRUE(Inicializa(QStringLiteral("5.17"), kSessao));
    EXPECT_EQ(Verifica(QStringLiteral("P"), QStringLiteral("1"), kSessao),
              QStringLiteral("Conexão com o banco de dados não informada à biblioteca de funções gerais."));
    Atualiza(&banco.Connection(), kSessao);
    EXPECT_EQ(Verifica(QStringLiteral("P"), QStringLiteral("1"), kSessao), QString());
    Finaliza(kSessao);
    EXPECT_EQ(Verifica(QStringLiteral("P"), QStringLiteral("1"), kSessao),
              QStringLiteral("Sessão [0] da biblioteca de funções gerais não inicializada."));
}

}  // namespace
