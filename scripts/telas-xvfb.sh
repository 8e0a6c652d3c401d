#!/usr/bin/env bash
# scripts/telas-xvfb.sh [folder]: pictures of every window of the program on a real X display of
# 1024x768 (Xvfb), taken by the window layout test, saved as <folder>/<window>.png (default
# build/telas). Installs Xvfb with the other packages when one is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
pasta=$(realpath -m "${1:-build/telas}")

scripts/ensure-packages.sh
cmake --build build --target test_batch >/dev/null

# A display number nobody uses.
tela=99
while [ -e "/tmp/.X11-unix/X$tela" ] || [ -e "/tmp/.X$tela-lock" ]; do
    tela=$((tela + 1))
done
Xvfb ":$tela" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X$tela" ] && break
    sleep 0.1
done

mkdir -p "$pasta"
(cd build/bin && DISPLAY=":$tela" QT_QPA_PLATFORM=xcb QUELTA_SOURCE_DIR="$PWD/../.." \
    QUELTA_PASTA_TELAS="$pasta" ./test_batch --gtest_filter='TelasDoPrograma.*')
echo "Pictures in $pasta:"
ls "$pasta"
