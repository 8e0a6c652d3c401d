#!/usr/bin/env bash
# lote-1000.sh [--mistura] [--mata] [work folder] [number of files]
#
# The unattended run at scale: a fresh demo environment (a temporary folder unless one is given),
# 1,000 distinct invoices made from the 10-item sample (with --mistura, from every sample that the
# demo imports as "OK"), one start of QORXmlEntrada /USU=DEMO /AUT=S offscreen, and the wait for the
# chain of copies it starts every 50 files. Then it checks and prints:
#   - every file in exactly one result folder, all of them in XMLsImportados, none left behind;
#   - every key of the files in FAT_MOVIMENTO_CAPA exactly once;
#   - the copies of the program: how many, the files each took, peak memory (VmHWM) and open
#     files, sampled from /proc; and what is left behind (run logs, scratch files);
#   - the hand-over: from the move of one copy's last file to the move of the next copy's first
#     file, less the median time of one file (the start-up cost), median and max;
#   - where one hand-over goes (a separate short run of 51 files under strace): the old copy's end,
#     loading and Qt set-up, our own start-up, the login pause, the first file.
# With --mata the importing copies are killed (SIGKILL) at random moments and the program is started
# again until the input folder holds no XML file; the checks of the files and the keys then show
# that no kill lost, doubled or stranded an invoice (the copies and hand-over sections are skipped).
# Not a test: it takes a few minutes and leaves nothing behind unless a folder was given.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mistura=0
mata=0
while [ "${1:-}" = "--mistura" ] || [ "${1:-}" = "--mata" ]; do
    [ "$1" = "--mistura" ] && mistura=1
    [ "$1" = "--mata" ] && mata=1
    shift
done
quantidade=${2:-1000}
if [ -n "${1:-}" ]; then
    mkdir -p "$1"
    work=$(cd "$1" && pwd)
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
build=${QUELTA_BUILD:-$root/build}
bin="$build/bin"
export QUELTA_SENHA_DEMO="${QUELTA_SENHA_DEMO:-QUELTA2026}"

scripts/ensure-packages.sh
echo "== Building into $build"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target QORXmlEntrada quelta-criabanco quelta-definesenha quelta-gera-notas \
    ZURuvar01 RAVuvev01 KVPecas01 VIVarevovEdivad01 VIRedad02 KVCRM01 VornLeadsVW >/dev/null

echo "== Demo environment in $work"
app/prepara-demo.sh "$bin" "$work"
entrada="$work/entrada"
rm -rf "$entrada" "$work"/LogAutomatico_*.log "$work/tmp"
mkdir -p "$entrada" "$work/tmp"
app/opcoes-lote.sh "$bin" "$work" "$entrada"

# The samples the demo imports as "OK"; each model gets its own range of numbers.
modelos=(samples/nfe400-meridiano-regime-normal-10-itens.xml)
if [ $mistura -eq 1 ]; then
    modelos+=(samples/nfe400-horizonte-duplicatas-volumes.xml samples/nfe400-atlantico-importacao-di.xml
        samples/nfe400-planalto-veiculo-novo.xml samples/nfe400-vale-simples-nacional.xml
        samples/nfe310-cordilheira-regime-normal-4-itens.xml samples/nfe310-ribeirao-simples-nacional.XML
        samples/nfe200-cordilheira-autopecas-nfeproc.xml)
fi
por_modelo=$(((quantidade + ${#modelos[@]} - 1) / ${#modelos[@]}))
feitos=0
for i in "${!modelos[@]}"; do
    n=$((quantidade - feitos < por_modelo ? quantidade - feitos : por_modelo))
    [ "$n" -gt 0 ] || break
    "$bin/quelta-gera-notas" "${modelos[$i]}" "$entrada" "$n" $((100000001 + i * 10000000))
    feitos=$((feitos + n))
done
echo "   $(find "$entrada" -maxdepth 1 -type f | wc -l) invoices from ${#modelos[@]} model(s) in $entrada"

export QT_QPA_PLATFORM=offscreen
# Scratch files of the copies go here, so that what they leave behind can be seen.
export TMPDIR="$work/tmp"
programa="$work/QORXmlEntrada"
source "$root/bench/copias.sh"

# The copies of the program in this folder: one line per copy and sample ("time pid VmHWM VmRSS fds").
amostra() {
    local pid chave valor resto hwm rss fds
    while :; do
        for pid in $(copias "$programa"); do
            hwm=0 rss=0
            while read -r chave valor resto; do
                case $chave in
                VmHWM:) hwm=$valor ;;
                VmRSS:) rss=$valor ;;
                esac
            done <"/proc/$pid/status" 2>/dev/null || continue
            # A copy that ends between two reads is no failure of the sampler.
            fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l) || continue
            echo "$EPOCHREALTIME $pid $hwm $rss $fds"
        done
        sleep 0.05
    done
}
espera_fim() {
    local limite=$1 inicio=$SECONDS
    # A copy starts the next one before it ends, so the chain has ended when no copy is left.
    while [ -n "$(copias "$programa")" ]; do
        if [ $((SECONDS - inicio)) -gt "$limite" ]; then
            echo "The chain did not end within $limite s" >&2
            return 1
        fi
        sleep 0.2
    done
}

resta_xml() {
    [ -n "$(find "$entrada" -maxdepth 1 -type f -iname '*.xml' -print -quit)" ]
}

cd "$work"
amostra >"$work/amostras.txt" &
amostrador=$!
inicio=$EPOCHREALTIME
status=0
if [ $mata -eq 1 ]; then
    echo "== Running QORXmlEntrada /USU=DEMO /AUT=S over $quantidade files, killed at random moments"
    partidas=0
    mortes=0
    while resta_xml && [ $partidas -lt $((quantidade + 50)) ]; do
        partidas=$((partidas + 1))
        QUELTA_SENHA_LOGIN="$QUELTA_SENHA_DEMO" ./QORXmlEntrada /USU=DEMO /AUT=S >>"$work/saida.txt" 2>&1 &
        primeira=$!
        # Between 0.3 s and 4.5 s: the start-up (an automatic login pauses 2 s), the files, a hand-over.
        sleep "$(awk -v semente="$RANDOM" 'BEGIN { srand(semente); printf "%.3f", 0.3 + rand() * 4.2 }')"
        vivas=$(copias "$programa")
        if [ -n "$vivas" ]; then
            # A copy may be starting the next one right now: that one is killed on the second pass.
            for _ in 1 2; do
                # shellcheck disable=SC2086
                kill -9 $vivas 2>/dev/null || true
                sleep 0.05
                vivas=$(copias "$programa")
            done
            mortes=$((mortes + 1))
        fi
        wait "$primeira" 2>/dev/null || true
        espera_fim $((quantidade * 2 + 120)) || status=$?
    done
    echo "   $partidas starts, $mortes of them killed; $(find "$work" -maxdepth 1 -name 'LogAutomatico_*.log' | wc -l) run logs"
    # The last start found nothing left, or ran to its end: it ends as a run that did its work.
    QUELTA_SENHA_LOGIN="$QUELTA_SENHA_DEMO" ./QORXmlEntrada /USU=DEMO /AUT=S >>"$work/saida.txt" 2>&1 || status=$?
    espera_fim $((quantidade * 2 + 120)) || status=$?
else
    echo "== Running QORXmlEntrada /USU=DEMO /AUT=S over $quantidade files (offscreen)"
    QUELTA_SENHA_LOGIN="$QUELTA_SENHA_DEMO" ./QORXmlEntrada /USU=DEMO /AUT=S >"$work/saida.txt" 2>&1 || status=$?
    espera_fim $((quantidade * 2 + 120)) || status=$?
fi
fim=$EPOCHREALTIME
kill "$amostrador" 2>/dev/null || true
wait "$amostrador" 2>/dev/null || true
echo "   last start ended with status $status; the runs took $(awk -v a="$inicio" -v b="$fim" 'BEGIN { printf "%.1f", b - a }') s"

falhas=0
falha() {
    echo "   FAIL: $*"
    falhas=$((falhas + 1))
}

echo "== Where the files went"
total=0
for pasta in XMLsImportados NfeDeOutroDestinatario NfeJaExistente FornInexiste FaltaCadItem OutrosErros; do
    n=$(find "$entrada/$pasta" -maxdepth 1 -type f 2>/dev/null | wc -l)
    total=$((total + n))
    printf '   %-24s %s\n' "$pasta" "$n"
done
restantes=$(find "$entrada" -maxdepth 1 -type f | wc -l)
printf '   %-24s %s\n' "(left in entrada)" "$restantes"
importados=$(find "$entrada/XMLsImportados" -maxdepth 1 -type f | wc -l)
[ "$total" -eq "$quantidade" ] || falha "$total files in the result folders, $quantidade expected"
[ "$importados" -eq "$quantidade" ] || falha "$importados files imported, $quantidade expected"
[ "$restantes" -eq 0 ] || falha "$restantes files left in the input folder"
dobrados=$(find "$entrada" -mindepth 2 -type f -printf '%f\n' | sort | uniq -d | wc -l)
[ "$dobrados" -eq 0 ] || falha "$dobrados files in more than one result folder"

echo "== The invoices in the database"
find "$entrada" -type f -name '*.[xX][mM][lL]' -exec grep -ohE 'Id="NFe[0-9]{44}"' {} + |
    sed -E 's/Id="NFe([0-9]{44})"/\1/' | sort >"$work/chaves-arquivos.txt"
sqlite3 "$work/servidor/quelta.db" \
    "select NFE_CHAVE_ACESSO from FAT_MOVIMENTO_CAPA where NFE_CHAVE_ACESSO is not null" |
    sort >"$work/chaves-banco.txt"
uniq "$work/chaves-banco.txt" | join - "$work/chaves-arquivos.txt" >"$work/chaves-comuns.txt" || true
registradas=$(wc -l <"$work/chaves-comuns.txt")
repetidas=$(join "$work/chaves-banco.txt" "$work/chaves-arquivos.txt" | uniq -d | wc -l)
printf '   %-24s %s\n' "keys of the files" "$(wc -l <"$work/chaves-arquivos.txt")" \
    "registered once or more" "$registradas" "registered twice or more" "$repetidas"
[ "$registradas" -eq "$quantidade" ] || falha "$registradas of $quantidade keys registered"
[ "$repetidas" -eq 0 ] || falha "$repetidas keys registered more than once"

if [ $mata -eq 1 ]; then
    echo "== (copies, memory and hand-over are measured without --mata)"
else
    echo "== The copies of the program (peak memory and open files sampled every 50 ms)"
    logs=(LogAutomatico_*.log)
    printf '   %-4s %-8s %7s %11s %9s %6s\n' copy pid files "VmHWM kB" "VmRSS kB" fds
    awk '{ if (!($2 in t)) { ordem[++n] = $2; t[$2] = $1 } if ($3 > h[$2]) h[$2] = $3
           if ($4 > r[$2]) r[$2] = $4; if ($5 > f[$2]) f[$2] = $5 }
         END { for (i = 1; i <= n; ++i) print i, ordem[i], h[ordem[i]], r[ordem[i]], f[ordem[i]] }' \
        "$work/amostras.txt" >"$work/copias.txt"
    # Each copy leaves one run log; the files it took are its lines that carry an outcome.
    i=0
    for log in "${logs[@]}"; do
        i=$((i + 1))
        arquivos=$(grep -c ' XML \[' "$log" || true)
        linha=$(sed -n "${i}p" "$work/copias.txt")
        read -r _ pid hwm rss fds <<<"${linha:-? ? ? ? ?}"
        printf '   %-4s %-8s %7s %11s %9s %6s\n' "$i" "$pid" "$arquivos" "$hwm" "$rss" "$fds"
    done
    copias_vistas=$(wc -l <"$work/copias.txt")
    echo "   ${#logs[@]} run logs, $copias_vistas copies seen"
    [ "${#logs[@]}" -eq $((quantidade / 50 + 1)) ] ||
        falha "${#logs[@]} run logs, $((quantidade / 50 + 1)) expected (one copy per 50 files and the one that finds none)"
    # Flat memory: the last copy that took 50 files against the first.
    read -r primeira ultima < <(awk -v cheias=$((quantidade / 50)) 'NR == 1 { a = $3 } NR == cheias { b = $3 } END { print a, b }' "$work/copias.txt")
    if [ -n "$primeira" ] && [ -n "$ultima" ] && [ "$primeira" -gt 0 ]; then
        echo "   peak memory of the first full copy $primeira kB, of the last $ultima kB ($(awk -v a="$primeira" -v b="$ultima" 'BEGIN { printf "%+.1f%%", (b - a) * 100 / a }'))"
        [ "$ultima" -le $((primeira + primeira / 10)) ] || falha "peak memory grew by more than 10% along the chain"
    fi
    sobras=$(find "$work/tmp" -type f | wc -l)
    echo "   scratch files left in TMPDIR: $sobras; run logs: $(du -ch "${logs[@]}" | tail -n1 | cut -f1) in ${#logs[@]} files"
    [ "$sobras" -eq 0 ] || falha "$sobras scratch files left behind"

    echo "== Hand-over between copies (moves of the files, ctime)"
    find "$entrada" -mindepth 2 -type f -printf '%C@\n' | sort -n >"$work/momentos.txt"
    # Consecutive moves: the 50th, 100th, ... interval crosses from one copy to the next.
    awk 'NR > 1 { d = ($1 - anterior) * 1000; print ((NR - 1) % 50 == 0 ? "T" : "A"), d } { anterior = $1 }' \
        "$work/momentos.txt" >"$work/intervalos.txt"
    mediana() { grep "^$1 " "$work/intervalos.txt" | cut -d' ' -f2 | sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)], v[NR], NR }'; }
    read -r arquivo _ narquivos < <(mediana A)
    read -r troca troca_max ntrocas < <(mediana T)
    if [ -n "${troca:-}" ] && [ -n "${arquivo:-}" ]; then
        awk -v a="$arquivo" -v na="$narquivos" -v t="$troca" -v tm="$troca_max" -v nt="$ntrocas" 'BEGIN {
            printf "   one file, median of %d intervals        %8.1f ms (%.0f files per second)\n", na, a, 1000 / a
            printf "   hand-over, median of %d                 %8.1f ms, max %.1f ms\n", nt, t, tm
            printf "   start-up cost (hand-over less one file) %8.1f ms, max %.1f ms\n", t - a, tm - a }'
    fi

    # One hand-over under strace: a copy with 50 files and the copy it starts, which takes the 51st.
    if command -v strace >/dev/null; then
        echo "== Where one hand-over goes (51 files, the chain under strace)"
        "$bin/quelta-gera-notas" "$root/samples/nfe400-meridiano-regime-normal-10-itens.xml" "$entrada" 51 300000001
        strace -f -ttt -T -qq --seccomp-bpf -o "$work/strace.txt" \
            -e trace=execve,openat,rename,renameat,renameat2,exit_group,clock_nanosleep \
            env QUELTA_SENHA_LOGIN="$QUELTA_SENHA_DEMO" ./QORXmlEntrada /USU=DEMO /AUT=S >/dev/null 2>&1 || true
        espera_fim 120 || true
        awk -v entrada="$entrada/" '
            function ms(a, b) { return (b - a) * 1000 }
            $3 ~ /^execve\(/ && /QORXmlEntrada/ && !/= -1/ && !($1 in inicio) { ordem[++n] = $1; inicio[$1] = $2 }
            $3 ~ /^(rename|renameat2?)\(/ && index($0, entrada) && !/= -1/ { ultimo[$1] = $2; if (!($1 in primeiro)) primeiro[$1] = $2 }
            $3 ~ /^openat\(/ && /quelta\.ini/ && !($1 in ini) { ini[$1] = $2 }
            $3 ~ /^openat\(/ && index($0, entrada) && /\.xml"/ && !($1 in xml) { xml[$1] = $2 }
            /clock_nanosleep/ && match($0, /<[0-9.]+>$/) { d = substr($0, RSTART + 1, RLENGTH - 2) * 1000; if (d >= 100) pausa[$1] += d }
            $3 ~ /^exit_group\(/ { saida[$1] = $2 }
            END {
                if (n < 2) { print "   (the trace holds no hand-over)"; exit }
                a = ordem[1]; b = ordem[2]
                printf "   old copy: last move -> start of the new copy  %8.1f ms\n", ms(ultimo[a], inicio[b])
                printf "   old copy: start of the new copy -> its end    %8.1f ms\n", ms(inicio[b], saida[a])
                printf "   new copy: exec -> quelta.ini (loading, Qt)    %8.1f ms\n", ms(inicio[b], ini[b])
                printf "   new copy: quelta.ini -> first file opened     %8.1f ms (pauses of 100 ms or more: %.1f ms)\n", ms(ini[b], xml[b]), pausa[b]
                printf "   new copy: first file opened -> moved          %8.1f ms\n", ms(xml[b], primeiro[b])
                printf "   last move of the old -> first move of the new %8.1f ms\n", ms(ultimo[a], primeiro[b])
            }' "$work/strace.txt"
    fi
fi

if [ "$falhas" -eq 0 ] && [ "$status" -eq 0 ]; then
    echo "== All checks passed"
else
    echo "== $falhas checks failed (first copy's status $status)"
    exit 1
fi
