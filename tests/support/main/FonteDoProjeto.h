#pragma once

#include <cstdlib>

// The tests read their sample files and scripts from $QUELTA_SOURCE_DIR, which ctest sets; a test
// program run by hand from the build folder falls back to the source tree it was built from.
inline void UsaFonteDoProjetoPorPadrao() {
    setenv("QUELTA_SOURCE_DIR", QUELTA_TEST_SOURCE_DIR, 0);
}
