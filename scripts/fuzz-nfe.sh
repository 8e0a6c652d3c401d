#!/usr/bin/env bash
# Builds the NF-e reading entry under libFuzzer with clang (address and undefined-behaviour sanitizers)
# in build-fuzz/ and fuzzes it: new inputs go to build-fuzz/corpus-novo, crashes to build-fuzz/achados.
# Usage: scripts/fuzz-nfe.sh [seconds, default 1800] [parallel jobs, default 2]. Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
segundos=${1:-1800}
jobs=${2:-2}
clangxx=$(command -v clang++ || command -v clang++-14 || true)
if [[ -z "$clangxx" ]]; then
    echo "clang++ is not installed: the fuzzer is not built (ctest still replays fuzz/corpus)" >&2
    exit 1
fi
# The compiler cache helps where it is installed; the build does not need it.
launcher=(-UCMAKE_CXX_COMPILER_LAUNCHER)
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$clangxx" \
    "${launcher[@]}" -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DQUELTA_WERROR=OFF -DQUELTA_TCMALLOC=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers"
cmake --build build-fuzz --target fuzz_nfe_leitura -j "$jobs"
mkdir -p build-fuzz/corpus-novo build-fuzz/achados
cd build-fuzz
ASAN_OPTIONS=detect_leaks=1 QT_QPA_PLATFORM=offscreen bin/fuzz_nfe_leitura \
    -max_len=65536 -timeout=10 -rss_limit_mb=2048 -dict=../fuzz/nfe.dict \
    -artifact_prefix=achados/ -jobs="$jobs" -workers="$jobs" -max_total_time="$segundos" -print_final_stats=1 \
    corpus-novo ../fuzz/corpus
