#!/usr/bin/env bash
# The main command: installs what is missing, builds, creates a fresh demo database in ./work and
# starts the program logged in as the demo user (offscreen when there is no display).
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
work="$root/work"

scripts/ensure-packages.sh
echo "== Building into build/"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target QORXmlEntrada quelta-criabanco quelta-definesenha

echo "== Creating the demo database and configuration in $work"
export QUELTA_SENHA_DEMO="${QUELTA_SENHA_DEMO:-QUELTA2026}"
app/prepara-demo.sh build/bin "$work"
echo "   quelta.ini       -> $(head -n1 "$work/quelta.ini")"
echo "   conexao.dat      -> $work/servidor/conexao.dat"
echo "   database         -> $work/servidor/quelta.db (company 1, branch 1, user DEMO)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    echo "== No display: starting the program offscreen"
else
    echo "== Starting the program on display ${DISPLAY:-$WAYLAND_DISPLAY}"
fi
# The password travels in the environment, never on the command line.
export QUELTA_SENHA_LOGIN="$QUELTA_SENHA_DEMO"
export QUELTA_CAPTURA_TELA="$work/tela-principal.png"
echo "   $work/QORXmlEntrada /USU=DEMO   (password in QUELTA_SENHA_LOGIN)"
cd "$work"
status=0
./QORXmlEntrada /USU=DEMO || status=$?
for log in logquelta.txt logeis.txt; do
    if [ -s "$log" ]; then
        echo "== $log"
        cat "$log"
    fi
done
exit $status
