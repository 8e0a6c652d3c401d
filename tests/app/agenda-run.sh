#!/usr/bin/env bash
# agenda-run.sh <bin folder> <source folder>: the demo schedule run by the program (/MEN=42900
# /PRO=1, no person at the screen) imports the files of the schedule's own folder, not those of the
# user's saved options, and leaves its row with the panel saved again and the time of the run.
set -euo pipefail
unset QUELTA_LIB_DIR
bin=$1
src=$2
work=$(mktemp -d)
trap '[ -n "${AGENDA_MANTEM:-}" ] || rm -rf "$work"' EXIT

export QUELTA_SENHA_DEMO=Demo=Senha1
"$src/app/prepara-demo.sh" "$bin" "$work" >/dev/null
mkdir -p "$work/entrada-usuario" "$work/entrada-agendada"
cp "$src/samples/nfe400-meridiano-regime-normal-10-itens.xml" "$work/entrada-agendada/"
cp "$src/samples/nfe400-vale-simples-nacional.xml" "$work/entrada-usuario/"
"$src/app/opcoes-lote.sh" "$bin" "$work" "$work/entrada-usuario"
banco="$work/servidor/quelta.db"
echo "UPDATE GER_AGENDAMENTO SET CONFIGURACAO = CONFIGURACAO || 'edtRetirado||1;;' WHERE MENU = 42900 AND CONTADOR = 1;" >"$work/antes.sql"
"$bin/quelta-criabanco" "$banco" --script "$work/antes.sql"

cd "$work"
QUELTA_SENHA_LOGIN="$QUELTA_SENHA_DEMO" timeout 300 ./QORXmlEntrada /USU=DEMO /MEN=42900 /PRO=1 >saida.txt 2>&1 || {
    cat saida.txt
    echo "the scheduled run failed in $work" >&2
    exit 1
}
importadas=$(sqlite3 "$banco" "select count(*) from FAT_MOVIMENTO_CAPA where TIPO_NF = 'E' or TIPO_NF is null")
echo "invoices after the run: $importadas"
ls "$work/entrada-agendada" "$work/entrada-usuario"
# The schedule's file was taken (moved out of its folder); the user's folder was not read.
test -z "$(ls "$work/entrada-agendada"/*.xml 2>/dev/null)"
test -n "$(ls "$work/entrada-usuario"/*.xml 2>/dev/null)"
test "$(sqlite3 "$banco" "select CONFIGURACAO from GER_AGENDAMENTO where MENU = 42900 and CONTADOR = 1")" = \
    "edtDirEntradaXML||entrada-agendada;;"
test -n "$(sqlite3 "$banco" "select ULTIMA_GERACAO from GER_AGENDAMENTO where MENU = 42900 and CONTADOR = 1")"
echo "the scheduled run imported from its own folder and saved its row"
