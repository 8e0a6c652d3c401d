// The main of test programs without a QApplication.
#include <gtest/gtest.h>

#include "support/main/FonteDoProjeto.h"

int main(int argc, char** argv) {
    UsaFonteDoProjetoPorPadrao();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
