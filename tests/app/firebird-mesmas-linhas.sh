#!/usr/bin/env bash
# firebird-mesmas-linhas.sh <bin folder> <source folder>: the demo run twice from the same sources,
# the sample files imported by "/AUT=S" into the embedded database and into a database of the
# INTERBASE kind on a private Firebird server; then every row of every table of the two, column by
# column, values compared by type (quelta-compara-bancos). Both runs take the machine's clock, as the
# server's SYSDATE does; a date of the run's day is masked.
set -euo pipefail
unset QUELTA_LIB_DIR
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)

if [ -z "${QUELTA_FB_PORTA:-}" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    QUELTA_TRABALHO="$work" "$src/scripts/firebird-privado.sh" run "$work/fb" -- "$0" "$bin" "$src"
    exit $?
fi
work=$QUELTA_TRABALHO
export QUELTA_SENHA_DEMO=Demo=Senha1

# demo <folder>: the run command's steps on a fresh folder.
demo() {
    local pasta=$1
    "$src/app/prepara-demo.sh" "$bin" "$pasta" >/dev/null
    mkdir -p "$pasta/entrada"
    cp "$src"/samples/*.xml "$src"/samples/*.XML "$pasta/entrada/"
    "$src/app/opcoes-lote.sh" "$bin" "$pasta" "$pasta/entrada"
    (cd "$pasta" && QUELTA_SENHA_LOGIN="$QUELTA_SENHA_DEMO" ./QORXmlEntrada /USU=DEMO /AUT=S \
        >saida.txt 2>&1) || true
    echo "   $(find "$pasta/entrada/XMLsImportados" -maxdepth 1 -type f 2>/dev/null | wc -l) files imported in $pasta"
}

echo "== The embedded database"
(unset QUELTA_FB_PORTA && demo "$work/embutido")
echo "== Firebird on port $QUELTA_FB_PORTA"
demo "$work/firebird"
echo "== Every table, row by row and column by column"
QUELTA_PASTA_A="$work/embutido" QUELTA_PASTA_B="$work/firebird" "$bin/quelta-compara-bancos" \
    "$work/embutido/servidor/quelta.db" "$(cat "$work/firebird/servidor/banco")" "$(date +%Y-%m-%d)"
