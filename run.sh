#!/usr/bin/env bash
# The main command: installs what is missing, builds, creates a fresh demo database in ./work, lays
# the sample NF-e files into work/entrada and runs the automatic batch import as the demo user
# (offscreen when there is no display); then prints the run log and where the files went.
# With --firebird the database is made on a private Firebird server on loopback instead (kind
# INTERBASE; scripts/firebird-privado.sh starts it in work/firebird and stops it at the end).
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
work="$root/work"

if [ "${1:-}" = "--firebird" ] && [ -z "${QUELTA_FB_PORTA:-}" ]; then
    scripts/ensure-packages.sh
    mkdir -p "$work"
    exec scripts/firebird-privado.sh run "$work/firebird" -- "$0" --firebird
fi

scripts/ensure-packages.sh
echo "== Building into build/"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target QORXmlEntrada quelta-criabanco quelta-definesenha

echo "== Creating the demo database and configuration in $work"
export QUELTA_SENHA_DEMO="${QUELTA_SENHA_DEMO:-QUELTA2026}"
app/prepara-demo.sh build/bin "$work"
echo "   quelta.ini       -> $(head -n1 "$work/quelta.ini")"
echo "   conexao.dat      -> $work/servidor/conexao.dat"
echo "   database         -> $(cat "$work/servidor/banco") (company 1, branch 1, user DEMO)"

entrada="$work/entrada"
rm -rf "$entrada" "$work"/LogAutomatico_*.log "$work/log-execucao.pdf" "$work/logeis.txt"
mkdir -p "$entrada"
cp samples/*.xml samples/*.XML "$entrada/"
# The demo user's saved batch options: this input folder, the entry transaction P21, the parts department.
app/opcoes-lote.sh build/bin "$work" "$entrada"
echo "   input folder     -> $entrada ($(ls "$entrada" | wc -l) sample files)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # The screen a clerk has, so that the run's picture shows the window as it would be seen.
    export QT_QPA_PLATFORM="offscreen:configfile=$root/app/tela-1024x768.json"
    echo "== No display: running the batch import offscreen on a 1024x768 screen"
else
    echo "== Running the batch import on display ${DISPLAY:-$WAYLAND_DISPLAY}"
fi
# The password travels in the environment, never on the command line.
export QUELTA_SENHA_LOGIN="$QUELTA_SENHA_DEMO"
export QUELTA_CAPTURA_TELA="$work/tela-principal.png"
export QUELTA_LOG_PDF="$work/log-execucao.pdf"
echo "   $work/QORXmlEntrada /USU=DEMO /AUT=S   (password in QUELTA_SENHA_LOGIN)"
cd "$work"
status=0
./QORXmlEntrada /USU=DEMO /AUT=S || status=$?
for log in LogAutomatico_*.log; do
    if [ -s "$log" ]; then
        echo "== Run log ($log)"
        cat "$log"
    fi
done
echo "== Where the files went"
for pasta in XMLsImportados NfeDeOutroDestinatario NfeJaExistente FornInexiste FaltaCadItem OutrosErros; do
    printf '   %-24s %s\n' "$pasta" "$(find "$entrada/$pasta" -maxdepth 1 -type f 2>/dev/null | wc -l)"
done
printf '   %-24s %s\n' "(left in entrada)" "$(find "$entrada" -maxdepth 1 -type f | wc -l)"
[ -s log-execucao.pdf ] && echo "   printed log      -> $work/log-execucao.pdf"
if [ -s logeis.txt ]; then
    echo "== Messages of the run (logeis.txt)"
    cat logeis.txt
fi
echo "== Exit status $status"
exit $status
