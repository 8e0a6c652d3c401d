#!/usr/bin/env bash
# prepara-demo-longo.sh <bin folder> <source folder>: a work folder whose database path would not fit
# the connection file's field is refused before anything is made in it.
set -uo pipefail
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
longo="$base/$(printf 'p%.0s' {1..100})"
if QUELTA_SENHA_DEMO=x "$2/app/prepara-demo.sh" "$1" "$longo" 2>"$base/erro.txt"; then
    echo "a folder of a path too long was prepared" >&2
    exit 1
fi
grep -q "guarda até 100" "$base/erro.txt" || { cat "$base/erro.txt" >&2; exit 1; }
test ! -e "$longo" || { echo "the refused folder was made" >&2; exit 1; }
echo "refused: $(cat "$base/erro.txt")"
