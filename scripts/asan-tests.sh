#!/usr/bin/env bash
# Builds the whole tree with the address and undefined-behaviour sanitizers in build-asan/ and runs
# every test there. Not part of CI: a run takes far longer than ./test.sh.
# Usage: scripts/asan-tests.sh [ctest arguments...]   (JOBS sets the build's parallel jobs, default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh
# The compiler cache helps where it is installed; the build does not need it.
launcher=(-UCMAKE_CXX_COMPILER_LAUNCHER)
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# float-cast-overflow is not part of "undefined": a double too large for the integer it becomes is
# a finding as well.
sanitizers="-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer"
# Warnings stay warnings here: with the sanitizers the compiler reports array bounds it cannot prove.
# A test program runs several times slower under the sanitizers: each may take up to half an hour.
# -O1 with line tables only keeps the build and its links short and the reports' stacks readable.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DQUELTA_WERROR=OFF -DQUELTA_TCMALLOC=OFF -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" \
    -DCMAKE_MODULE_LINKER_FLAGS="$sanitizers" -DQUELTA_TEST_TIMEOUT=1800
cmake --build build-asan -j "${JOBS:-2}"
cd build-asan
# The demo database's test runs the program under a fixed clock preloaded before the sanitizer's runtime.
# The tests of the answer caps measure the process's peak memory: the default quarantine would keep
# 256 MB of freed blocks in it.
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:verify_asan_link_order=0:quarantine_size_mb=8
export LSAN_OPTIONS=suppressions=$PWD/../scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
QT_QPA_PLATFORM=offscreen ctest --output-on-failure "$@"
