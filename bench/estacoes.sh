#!/usr/bin/env bash
# estacoes.sh [--mata | --mesmas] [workstations] [invoices each]: several workstations on one
# database server.
# A private Firebird server (scripts/firebird-privado.sh) holds the demo database; each workstation is
# a copy of the program in a folder of its own with its own input folder of distinct invoices (made
# from the 10-item sample, a range of numbers per workstation), all started at once with
# "/USU=DEMO /AUT=S" (offscreen), each going on through its chain of relaunched copies. Then it
# checks and prints:
#   - every file in exactly one result folder, all of them imported, none left behind;
#   - every key of the files in FAT_MOVIMENTO_CAPA exactly once;
#   - no operation number drawn twice (GER_OPERACAO, FAT_OPERACAO and the invoices' own), and the
#     counters moved by exactly the numbers drawn (no update lost);
#   - the lock conflicts the runs met and how they ended (retried, or reported naming the table).
# With --mata the copies are killed (SIGKILL) at random moments and started again until no input
# folder holds an XML file: the same checks show that a killed copy left nothing half-written.
# With --mesmas every input folder holds the same invoices (the same files, as when one supplier's
# files reach every workstation): each is stored once, by one workstation, and is a copy already
# stored ("NfeJaExistente") for every other.
# Default: 4 workstations x 250 invoices (minutes). QUELTA_BIN names a built bin folder to use as it
# stands (the tests run it so on a few invoices).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mata=0
mesmas=0
case "${1:-}" in
    --mata) mata=1 && shift ;;
    --mesmas) mesmas=1 && shift ;;
esac
estacoes=${1:-4}
por_estacao=${2:-250}
build=${QUELTA_BUILD:-$root/build}
bin=${QUELTA_BIN:-$build/bin}

if [ -z "${QUELTA_FB_PORTA:-}" ]; then
    if [ -z "${QUELTA_BIN:-}" ]; then
        scripts/ensure-packages.sh
        if [ ! -f "$build/CMakeCache.txt" ]; then
            cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
        fi
        cmake --build "$build" --target QORXmlEntrada quelta-criabanco quelta-definesenha quelta-gera-notas \
            ZURuvar01 RAVuvev01 KVPecas01 VIVarevovEdivad01 VIRedad02 KVCRM01 VornLeadsVW >/dev/null
    fi
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    args=()
    [ $mata -eq 1 ] && args+=(--mata)
    [ $mesmas -eq 1 ] && args+=(--mesmas)
    QUELTA_TRABALHO="$work" scripts/firebird-privado.sh run "$work/fb" -- "$0" "${args[@]}" "$estacoes" "$por_estacao"
    exit $?
fi

work=$QUELTA_TRABALHO
export QUELTA_SENHA_DEMO="${QUELTA_SENHA_DEMO:-QUELTA2026}"
export QT_QPA_PLATFORM=offscreen
total=$((estacoes * por_estacao))
# The distinct invoices, and the files that are copies of one another workstation stores.
notas=$total
[ $mesmas -eq 0 ] || notas=$por_estacao
copias_esperadas=$((total - notas))
bibliotecas=(ZURuvar01 RAVuvev01 KVPecas01 VIVarevovEdivad01 VIRedad02 KVCRM01 VornLeadsVW)

echo "== The demo database on Firebird (port $QUELTA_FB_PORTA)"
app/prepara-demo.sh "$bin" "$work/base" >/dev/null
banco=$(cat "$work/base/servidor/banco")
# Every workstation's input folder is "entrada" beside its own copy of the program.
app/opcoes-lote.sh "$bin" "$work/base" entrada
consulta() {
    printf 'set heading off;\n%s;\n' "$1" |
        ISC_USER=SYSDBA ISC_PASSWORD="$QUELTA_SENHA_FIREBIRD_PADRAO" isql-fb -q "$banco" |
        sed -e '/^[[:space:]]*$/d' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'
}
numerador() {
    consulta "select coalesce(max(PROXIMO_NUMERO), 1) from GER_NUMERADOR where EMPRESA = 1 and REVENDA = 1 and TABELA = '$1' and NUMERADOR = 'OPERACAO'"
}
ger_antes=$(numerador GER_OPERACAO)
fat_antes=$(numerador FAT_OPERACAO)
operacoes_antes=$(consulta "select count(*) from GER_OPERACAO")

for i in $(seq 1 "$estacoes"); do
    estacao="$work/estacao$i"
    mkdir -p "$estacao/entrada"
    cp "$work/base/QORXmlEntrada" "$work/base/quelta.ini" "$estacao/"
    for biblioteca in "${bibliotecas[@]}"; do
        cp "$work/base/lib$biblioteca.so" "$estacao/"
    done
    primeira=$((100000001 + i * 1000000))
    [ $mesmas -eq 0 ] || primeira=100000001
    "$bin/quelta-gera-notas" samples/nfe400-meridiano-regime-normal-10-itens.xml "$estacao/entrada" \
        "$por_estacao" "$primeira" >/dev/null
done
echo "   $estacoes workstations x $por_estacao invoices ($notas distinct)"

source "$root/bench/copias.sh"
vivas_todas() {
    local i
    for i in $(seq 1 "$estacoes"); do
        copias "$work/estacao$i/QORXmlEntrada"
    done
}
resta_xml() {
    [ -n "$(find "$work"/estacao*/entrada -maxdepth 1 -type f -iname '*.xml' -print -quit)" ]
}
inicia() {
    (cd "$work/estacao$1" && QUELTA_SENHA_LOGIN="$QUELTA_SENHA_DEMO" ./QORXmlEntrada /USU=DEMO /AUT=S \
        >>saida.txt 2>&1 &)
}
espera_fim() {
    local limite=$1 inicio=$SECONDS
    while [ -n "$(vivas_todas)" ]; do
        if [ $((SECONDS - inicio)) -gt "$limite" ]; then
            echo "The chains did not end within $limite s" >&2
            return 1
        fi
        sleep 0.5
    done
}

inicio=$EPOCHREALTIME
# Copies still running past the bound end the rounds: new ones would find their folders held.
status=0
if [ $mata -eq 1 ]; then
    echo "== All started at once, killed at random moments, started again until nothing is left"
    partidas=0
    mortes=0
    while resta_xml && [ $partidas -lt $((total + 50)) ]; do
        partidas=$((partidas + 1))
        for i in $(seq 1 "$estacoes"); do
            inicia "$i"
        done
        sleep "$(awk -v semente="$RANDOM" 'BEGIN { srand(semente); printf "%.3f", 2 + rand() * 6 }')"
        vitima=$((RANDOM % estacoes + 1))
        for _ in 1 2; do
            # shellcheck disable=SC2046
            kill -9 $(copias "$work/estacao$vitima/QORXmlEntrada") 2>/dev/null || true
            sleep 0.05
        done
        mortes=$((mortes + 1))
        espera_fim $((total * 2 + 300)) || { status=$? && break; }
    done
    echo "   $partidas rounds of starts, $mortes kills"
else
    echo "== All started at once"
    # An invoice whose conflicts outlasted its retries is left in its input folder, reported naming
    # the table; the workstations' next runs take it, as a clerk's would.
    rodadas=0
    while resta_xml && [ $rodadas -lt 5 ]; do
        rodadas=$((rodadas + 1))
        for i in $(seq 1 "$estacoes"); do
            inicia "$i"
        done
        sleep 3
        espera_fim $((total * 2 + 300)) || { status=$? && break; }
    done
    echo "   $rodadas run(s) of every workstation"
fi
fim=$EPOCHREALTIME
segundos=$(awk -v a="$inicio" -v b="$fim" 'BEGIN { printf "%.1f", b - a }')
echo "   the runs took $segundos s: $(awk -v n="$total" -v s="$segundos" 'BEGIN { printf "%.1f", n / s }') invoices/s together"

falhas=0
falha() {
    echo "   FAIL: $*"
    falhas=$((falhas + 1))
}
# Checks taken while copies still run would read a half-done run as lost invoices.
[ "$status" -eq 0 ] || falha "copies were still running when the checks began: $(vivas_todas | wc -l) left"

# explica_restantes <workstation>: why its files are still in its input folder: their lines in its
# run logs, and the last lines its copies wrote (a copy that never reached its run says so there).
explica_restantes() {
    local estacao="$work/estacao$1" arquivo nome
    find "$estacao/entrada" -maxdepth 1 -type f | sort | while read -r arquivo; do
        nome=$(basename "$arquivo")
        echo "     left: $nome"
        grep -h -F "[$nome]" "$estacao"/LogAutomatico_*.log 2>/dev/null | cut -c1-300 | sed 's/^/       /' || true
    done
    echo "     $(find "$estacao" -maxdepth 1 -name 'LogAutomatico_*.log' | wc -l) run logs; the copies' last output lines:"
    tail -n 15 "$estacao/saida.txt" 2>/dev/null | cut -c1-300 | sed 's/^/       /' || true
}

echo "== Where the files went"
importados=0
ja_existentes=0
for i in $(seq 1 "$estacoes"); do
    entrada="$work/estacao$i/entrada"
    # A workstation that imported nothing has no folder of imported files.
    n=0
    [ ! -d "$entrada/XMLsImportados" ] || n=$(find "$entrada/XMLsImportados" -maxdepth 1 -type f | wc -l)
    j=0
    [ ! -d "$entrada/NfeJaExistente" ] || j=$(find "$entrada/NfeJaExistente" -maxdepth 1 -type f | wc -l)
    outros=$(find "$entrada" -mindepth 2 -type f -not -path '*/XMLsImportados/*' -not -path '*/NfeJaExistente/*' | wc -l)
    restantes=$(find "$entrada" -maxdepth 1 -type f | wc -l)
    printf '   workstation %s: %s imported, %s already stored, %s elsewhere, %s left\n' "$i" "$n" "$j" "$outros" "$restantes"
    [ "$restantes" -eq 0 ] || explica_restantes "$i"
    importados=$((importados + n))
    ja_existentes=$((ja_existentes + j))
    [ "$outros" -eq 0 ] || find "$entrada" -mindepth 2 -type f -not -path '*/XMLsImportados/*' -not -path '*/NfeJaExistente/*' -print -quit
done
[ "$importados" -eq "$notas" ] || falha "$importados files imported, $notas expected"
[ "$ja_existentes" -eq "$copias_esperadas" ] || falha "$ja_existentes files found already stored, $copias_esperadas expected"

echo "== The invoices in the database"
find "$work"/estacao*/entrada -type f -name '*.[xX][mM][lL]' -exec grep -ohE 'Id="NFe[0-9]{44}"' {} + |
    sed -E 's/Id="NFe([0-9]{44})"/\1/' | sort -u >"$work/chaves-arquivos.txt"
consulta "select NFE_CHAVE_ACESSO from FAT_MOVIMENTO_CAPA where NFE_CHAVE_ACESSO is not null" |
    sort >"$work/chaves-banco.txt"
registradas=$(uniq "$work/chaves-banco.txt" | join - "$work/chaves-arquivos.txt" | wc -l)
repetidas=$(join "$work/chaves-banco.txt" "$work/chaves-arquivos.txt" | uniq -d | wc -l)
printf '   %-34s %s\n' "keys of the files" "$(wc -l <"$work/chaves-arquivos.txt")" \
    "stored" "$registradas" "stored twice or more" "$repetidas"
[ "$registradas" -eq "$notas" ] || falha "$registradas of $notas invoices stored"
[ "$repetidas" -eq 0 ] || falha "$repetidas invoices stored twice"

echo "== The counters"
for tabela in GER_OPERACAO FAT_OPERACAO; do
    dobrados=$(consulta "select count(*) from (select OPERACAO from $tabela group by EMPRESA, REVENDA, OPERACAO having count(*) > 1)")
    [ "$dobrados" -eq 0 ] || falha "$dobrados numbers of $tabela drawn twice"
done
capas_dobradas=$(consulta "select count(*) from (select OPERACAO from FAT_MOVIMENTO_CAPA where OPERACAO is not null group by EMPRESA, REVENDA, OPERACAO having count(*) > 1)")
[ "$capas_dobradas" -eq 0 ] || falha "$capas_dobradas operation numbers on two invoices"
novas=$(($(consulta "select count(*) from GER_OPERACAO") - operacoes_antes))
ger_depois=$(numerador GER_OPERACAO)
fat_depois=$(numerador FAT_OPERACAO)
printf '   %-34s %s\n' "GER_OPERACAO numbers drawn" "$((ger_depois - ger_antes))" \
    "FAT_OPERACAO numbers drawn" "$((fat_depois - fat_antes))" "new GER_OPERACAO rows" "$novas" \
    "numbers drawn twice" "$((capas_dobradas))"
# A draw whose invoice was rolled back (a conflict retried, a kill) leaves a gap, never a double.
[ $((ger_depois - ger_antes)) -ge "$novas" ] || falha "the GER_OPERACAO counter moved less than the rows it numbered: an update was lost"

echo "== Lock conflicts"
conflitos=$(cat "$work"/estacao*/LogAutomatico_*.log 2>/dev/null | grep -c "bloqueado\|conflito" || true)
echo "   $conflitos invoices reported a conflict in the run logs (left in the input folder for the next run)"
sem_tabela=$(cat "$work"/estacao*/LogAutomatico_*.log 2>/dev/null | grep "bloqueado\|conflito" | grep -vc "(tabela " || true)
cat "$work"/estacao*/LogAutomatico_*.log 2>/dev/null | grep -m 1 "bloqueado\|conflito" | cut -c1-400 || true
[ "$sem_tabela" -eq 0 ] || falha "$sem_tabela conflicts reported without the table's name"

if [ "$falhas" -gt 0 ]; then
    echo "== $falhas check(s) failed"
    exit 1
fi
echo "== $notas stored, none twice, none lost"
