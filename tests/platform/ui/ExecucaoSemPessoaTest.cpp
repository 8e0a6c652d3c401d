/*
 * Checks how the event loop is chosen through the environment variable QT_NO_GLIB, first by
 * reading the variable after the call and then by looking at the dispatcher Qt really creates. The
 * variables belong to the whole process, so each change goes through a scoped object that undoes
 * it.
 */
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <memory>
#include <optional>

#include "platform/ui/ExecucaoSemPessoa.h"

namespace {

// Puts one environment variable as a case needs it and back afterwards.
class TVariavel {
public:
    // The old value is saved before the new one is set. Only the pointer to the name is kept, so
    // the name must outlive the object, as the literals here do.
    TVariavel(const char* nome, std::optional<QByteArray> valor) : nome_(nome) {
        if (qEnvironmentVariableIsSet(nome)) {
            antes_ = qgetenv(nome);
        }
        Define(valor);
    }
    ~TVariavel() { Define(antes_); }

private:
    // No value removes the variable, while an empty one sets it to empty text; the last case of
    // the table depends on that difference.
    void Define(const std::optional<QByteArray>& valor) {
        if (valor) {
            qputenv(nome_, *valor);
        } else {
            qunsetenv(nome_);
        }
    }
    const char* nome_;
    std::optional<QByteArray> antes_;
};

struct TCasoDespacho {
    bool semPessoa;
    const char* plataforma;
    std::optional<QByteArray> dado;
    std::optional<QByteArray> esperado;
};

TEST(DespachoEventos, OnlyAProcessNobodyUsesLeavesGlibsLoopAndAGivenChoiceStands) {
    // The offscreen platform is enough on its own to leave Glib's loop, even with semPessoa false.
    // A variable already present stands, even when empty.
    const TCasoDespacho casos[] = {
        {true, "xcb", std::nullopt, QByteArray("1")},
        {false, "offscreen", std::nullopt, QByteArray("1")},
        {false, "xcb", std::nullopt, std::nullopt},
        {true, "offscreen", QByteArray(""), QByteArray("")},
    };
    for (const TCasoDespacho& caso : casos) {
        const TVariavel plataforma("QT_QPA_PLATFORM", QByteArray(caso.plataforma));
        const TVariavel escolha("QT_NO_GLIB", caso.dado);
        EscolheDespachoEventos(caso.semPessoa);
        // qgetenv gives an empty array for both an unset and an empty variable, so presence is
        // asked separately.
        const std::optional<QByteArray> agora =
            qEnvironmentVariableIsSet("QT_NO_GLIB") ? std::optional(qgetenv("QT_NO_GLIB")) : std::nullopt;
        EXPECT_EQ(agora, caso.esperado) << caso.semPessoa << " " << caso.plataforma;
    }
}

// The choice reaches Qt: the application object made after it runs Qt's own dispatcher.
TEST(DespachoEventos, TheApplicationMadeAfterTheChoiceRunsQtsOwnDispatcher) {
    const TVariavel escolha("QT_NO_GLIB", std::nullopt);
    EscolheDespachoEventos(true);
    int argc = 1;
    char nome[] = "despacho";
    char* argv[] = {nome, nullptr};
    // Qt keeps references to argc and argv, so they are declared first and outlive the
    // application.
    const auto aplicacao = std::make_unique<QCoreApplication>(argc, argv);
    ASSERT_NE(QCoreApplication::eventDispatcher(), nullptr);
    EXPECT_FALSE(QCoreApplication::eventDispatcher()->inherits("QEventDispatcherGlib"));
}

}  // namespace
