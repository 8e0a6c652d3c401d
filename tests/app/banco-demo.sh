#!/usr/bin/env bash
# banco-demo.sh <bin folder> <source folder> [output]: the demo run on a fresh folder (the sample
# files imported by "/AUT=S"), then every row of every table of its database, column by column,
# compared with tests/app/fixtures/banco-demo.txt (or written to output when given). The demo dates
# some rows from today, so the run's clock starts on a fixed day; what the clock, the folder or a
# random start still decide is masked: times of day, the run's folder, the workstation's name and
# ciphertexts. A change to the schema or the demo rows rewrites the fixture (give it as output) and
# its diff shows what the change did to the demo database.
set -euo pipefail
unset QUELTA_LIB_DIR
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
bin=$1
src=$2
saida=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

dia="2026-12-14 10:00:00"
relogio=(faketime -m "$dia")
export QUELTA_SENHA_DEMO=Demo=Senha1
"${relogio[@]}" "$src/app/prepara-demo.sh" "$bin" "$work" >/dev/null
entrada="$work/entrada"
mkdir -p "$entrada"
cp "$src"/samples/*.xml "$src"/samples/*.XML "$entrada/"
"${relogio[@]}" "$src/app/opcoes-lote.sh" "$bin" "$work" "$entrada"
(cd "$work" && QUELTA_SENHA_LOGIN="$QUELTA_SENHA_DEMO" "${relogio[@]}" ./QORXmlEntrada /USU=DEMO /AUT=S >saida.txt 2>&1) || true

banco="$work/servidor/quelta.db"
despejo="$work/banco.txt"
hoje=$(( ($(date -u -d "$dia" +%s) / 86400) + 25569 ))
ano=$(date -d "$dia" +%Y)
for tabela in $(sqlite3 "$banco" "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' order by name"); do
    colunas=$(sqlite3 "$banco" "select count(*) from pragma_table_info('$tabela')")
    ordem=$(seq -s, 1 "$colunas")
    echo "== $tabela"
    sqlite3 -header -cmd ".mode quote" "$banco" "select * from \"$tabela\" order by $ordem"
done >"$despejo"
# A day number of the run (yesterday to tomorrow: a run across midnight, a time zone) with its time
# of day, the same day as text, the run's folder and the ciphertexts (each takes a random start).
sed -E -e "s#$work#WORK#g" -e "s#'[^']*:WORK/#'ESTACAO:WORK/#g" \
    -e "s/\b($((hoje - 1))|$hoje|$((hoje + 1)))(\.[0-9]+)?(e[-+]?[0-9]+)?\b/DIA/g" \
    -e "s#\b[0-9]{2}/[0-9]{2}/$ano( [0-9]{2}:[0-9]{2}(:[0-9]{2})?)?#DATA#g" \
    -e "s#\b$ano-[0-9]{2}-[0-9]{2}([ T][0-9:.]+)?#DATA#g" \
    -e "s#'[0-9]*[A-Za-z+/][A-Za-z0-9+/]{23,}={0,2}'#'CIFRA'#g" \
    "$despejo" >"$despejo.norm"
if [ -n "$saida" ]; then
    cp "$despejo.norm" "$saida"
    exit 0
fi
if ! diff -u "$src/tests/app/fixtures/banco-demo.txt" "$despejo.norm"; then
    echo "the demo run's database differs from the one it gave before" >&2
    exit 1
fi
echo "the demo run's database is the same, row by row and column by column"
