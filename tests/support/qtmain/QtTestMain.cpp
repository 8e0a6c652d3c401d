// The main of test programs that need one QApplication for the whole run: real windows and
// message boxes under test live on it. No person is at a test's screen: a box that a test does not
// script is answered as in an unattended run and never waits.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/DialogService.h"
#include "platform/ui/ExecucaoSemPessoa.h"
#include "support/main/FonteDoProjeto.h"

int main(int argc, char** argv) {
    UsaFonteDoProjetoPorPadrao();
    EscolheDespachoEventos(true);
    QApplication application(argc, argv);
    Dialogs().SetMode(TDialogMode::Headless);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
