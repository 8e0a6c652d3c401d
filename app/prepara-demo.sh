#!/usr/bin/env bash
# prepara-demo.sh <bin folder> <work folder>: a fresh demo environment in the work folder: the
# embedded database from db/schema and db/demo in "servidor/", its "conexao.dat", the update folder,
# the program with its sibling libraries beside its "quelta.ini" (as installed, so that it runs
# there with no setting), and the demo user's password enciphered with the key of the server folder
# (made here, on first use).
# With QUELTA_FB_PORTA and QUELTA_FB_PASTA set (a private server of scripts/firebird-privado.sh),
# the database is made on that Firebird server instead, kind INTERBASE; the administrator's password
# stays in QUELTA_SENHA_FIREBIRD_PADRAO, never in a file.
set -euo pipefail

bin=$(cd "$1" && pwd)
work=$(realpath -m "$2")
servidor="$work/servidor"
banco="$servidor/quelta.db"
tipo=ORACLE
if [ -n "${QUELTA_FB_PORTA:-}" ]; then
    tipo=INTERBASE
    banco="127.0.0.1/$QUELTA_FB_PORTA:$QUELTA_FB_PASTA/dados/quelta-$(date +%s%N).fdb"
fi
# The connection file holds each path in a field of 100 characters: a longer one would not be read.
for caminho in "$banco" "$work/atualizacao/"; do
    if ((${#caminho} > 100)); then
        echo "prepara-demo.sh: o caminho $caminho tem ${#caminho} caracteres; o arquivo conexao.dat guarda até 100. Use uma pasta de caminho mais curto." >&2
        exit 2
    fi
done
mkdir -p "$work"
bibliotecas=(ZURuvar01 RAVuvev01 KVPecas01 VIVarevovEdivad01 VIRedad02 KVCRM01 VornLeadsVW)

rm -rf "$servidor" "$work/atualizacao" "$work/QORXmlEntrada" "$work/quelta.ini"
for biblioteca in "${bibliotecas[@]}"; do
    rm -f "$work/lib$biblioteca.so"
done
mkdir -p "$servidor" "$work/atualizacao"

"$bin/quelta-criabanco" "$banco" --demo
printf '%s\n' "$servidor" > "$work/quelta.ini"
cat > "$servidor/conexao.dat" <<DAT
[BANCODADOS]=$tipo
[DATABASE]=$banco
[USUARIO_ORACLE]=QOR
[DIRATUALIZACAO]=$work/atualizacao/
DAT
QUELTA_SENHA_NOVA="${QUELTA_SENHA_DEMO:?}" "$bin/quelta-definesenha" "$banco" "$servidor" DEMO
echo "$banco" >"$servidor/banco"
cp "$bin/QORXmlEntrada" "$work/QORXmlEntrada"
for biblioteca in "${bibliotecas[@]}"; do
    cp "$bin/lib$biblioteca.so" "$work/"
done
