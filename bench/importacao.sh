#!/usr/bin/env bash
# importacao.sh [count] [core] [model.xml ...]: builds the end-to-end import benchmark and runs it
# pinned to one core (default: 1000 invoices made from the 10-item sample, core 0). It prints, beside
# invoices per second, the replay of the same statements through the plain SQLite API and their
# ratio. With FIREBIRD=1 it runs the count on the embedded engine and then on a private Firebird
# server (scripts/firebird-privado.sh) and prints both rates side by side. With BASES=1000 the
# database is first filled (untimed) to that number of invoices. With
# BASES=1000,20000 it measures the growth of an invoice's cost with the database: a process per
# size fills its own database (in parallel on the cores given), then, after an untimed warm-up walk
# each, the same count of invoices is timed at both sizes in turns on the first core, one walk of 50
# each per round, the side going first alternating; it prints each round's microseconds per invoice
# (wall and thread processor time) and their ratio, and the overall ratio (sum over sum, median of
# the rounds):
#     BASES=1000,20000 bench/importacao.sh 500 6,7      (about 4 minutes, most of it the fill)
# Ten such runs on a machine at load 10 to 19 gave 0.98 to 1.09 in processor time and 0.99 to
# 1.07 in wall time six times (1.12 to 1.23 four times, mostly in the wait); single rounds swing
# from 0.5 to 2. A count of 2000 (40 rounds) gave 1.015 and 1.008. PERF and CALLGRIND take one size.
# With COMANDOS=n it lists the n statements run most often per invoice, with PASSOS=n the n that
# cost the engine most steps per invoice in the replay. With PERF=1 it
# records the run with perf and prints where the time went by library and by function; with
# CALLGRIND=1 it runs under callgrind instead (slow: take a count of about 60) and prints the
# instructions of the walks by library and the inclusive costs of the import's main steps.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
quantidade=${1:-1000}
nucleo=${2:-0}
shift $(($# > 2 ? 2 : $#))
bases=()
if [ -n "${BASES:-}" ]; then
    bases=(--bases "$BASES")
fi

scripts/ensure-packages.sh
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build --target bench_importacao ZURuvar01 RAVuvev01 KVPecas01 VIVarevovEdivad01 VIRedad02 \
    KVCRM01 VornLeadsVW

export QT_QPA_PLATFORM=offscreen
export QUELTA_SOURCE_DIR="$root"
programa="$root/build/bin/bench_importacao"
echo "== $quantidade invoices on core $nucleo"
if [ "${PERF:-0}" = 1 ]; then
    dados=$(mktemp -d)
    trap 'rm -rf "$dados"' EXIT
    taskset -c "$nucleo" perf record -F 999 -g -o "$dados/perf.data" "$programa" "${bases[@]}" "$quantidade" "$@" \
        2> >(grep -v propagateSizeHints >&2)
    echo "== Time by library"
    perf report -i "$dados/perf.data" --no-children --sort dso --stdio -g none 2>/dev/null |
        grep -v '^#' | grep -v '^$' | head -20
    echo "== Time by function"
    perf report -i "$dados/perf.data" --no-children --sort dso,sym --stdio -g none 2>/dev/null |
        grep -v '^#' | grep -v '^$' | head -40
elif [ "${CALLGRIND:-0}" = 1 ]; then
    dados=$(mktemp -d)
    trap 'rm -rf "$dados"' EXIT
    # Only the batch walks are counted, with the reads ahead of their next files on their own thread:
    # the database, the login and the files come first.
    taskset -c "$nucleo" valgrind --tool=callgrind --toggle-collect='TProcessaLote::ProcessaPastaXML()' \
        --toggle-collect='TLeituraAntecipada::Trabalha()' \
        --callgrind-out-file="$dados/callgrind.out" "$programa" "${bases[@]}" "$quantidade" "$@" \
        2> >(grep -v -e propagateSizeHints -e '^==' >&2)
    echo "== Instructions of the walks by library"
    callgrind_annotate "$dados/callgrind.out" 2>/dev/null | awk '
        / PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
        /^ *[0-9,]+ .*\[.*\]$/ { n = $1; gsub(",", "", n); lib = $NF; gsub(/[][]/, "", lib);
                                  sub(".*/", "", lib); soma[lib] += n }
        END { for (l in soma) printf "%6.2f%%  %s\n", 100 * soma[l] / total, l }' | sort -rn | head -20
    echo "== Inclusive instructions of the main steps"
    callgrind_annotate --inclusive=yes "$dados/callgrind.out" 2>/dev/null |
        grep -E 'ProcessaPastaXML|LeituraAntecipada::Trabalha|XMLToNotaFiscal|ImportaNotaViaTela|TfrmImportaNFe::TfrmImportaNFe|ImportaNoBanco|ImportaItemXML\(|ImportaCapaXML|SomaItensNaCapa|GravaLogAlteracao|TSQLConnection::(Execute|OpenCursor)|TDataSet::(Open|Post)\(\) |RegistraResultado|QFile::rename|IncluiLinhaLog' |
        sed -e 's/\[[^]]*\]$//' | cut -c1-140
    echo "== Instructions per file: the walk, the import dialog, the batch's own steps (reading, checks, log line, events, move)"
    arquivos=$((quantidade * ($# > 0 ? $# : 1)))
    callgrind_annotate --inclusive=yes "$dados/callgrind.out" 2>/dev/null | awk -v n="$arquivos" '
        /\?\?\?:TProcessaLote::ProcessaPastaXML\(\)/ { gsub(",", "", $1); caminhada += $1 }
        /\?\?\?:TLeituraAntecipada::Trabalha\(\)/ { gsub(",", "", $1); caminhada += $1 }
        /\?\?\?:TfrmAtualizaDados::ImportaNotaViaTela\(/ { gsub(",", "", $1); dialogo = $1 }
        END { printf "%.3f M, %.3f M, %.3f M\n", caminhada / n / 1e6, dialogo / n / 1e6, (caminhada - dialogo) / n / 1e6 }'
elif [ "${FIREBIRD:-0}" = 1 ]; then
    # The same count on the embedded engine and on a private Firebird server (kind INTERBASE; the
    # server runs beside the pinned program), and the two rates side by side.
    dados=$(mktemp -d)
    trap 'rm -rf "$dados"' EXIT
    echo "== The embedded engine"
    taskset -c "$nucleo" "$programa" "$quantidade" "$@" 2> >(grep -v propagateSizeHints >&2) | tee "$dados/embutido.txt"
    echo "== Firebird 3 on loopback"
    scripts/firebird-privado.sh run "$dados/fb" -- taskset -c "$nucleo" "$programa" "$quantidade" "$@" \
        2> >(grep -v propagateSizeHints >&2) | tee "$dados/firebird.txt"
    taxa() { awk '/^notas por segundo/ { print $4 }' "$1"; }
    echo "== Invoices per second: embedded $(taxa "$dados/embutido.txt"), Firebird $(taxa "$dados/firebird.txt")"
else
    taskset -c "$nucleo" "$programa" "${bases[@]}" "$quantidade" "$@" 2> >(grep -v propagateSizeHints >&2)
fi
