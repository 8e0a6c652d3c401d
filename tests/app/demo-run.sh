#!/usr/bin/env bash
# demo-run.sh <bin folder> <source folder>: the demo environment in a fresh temporary folder, then
# the program logs in as the demo user; the password never appears on the command line or in a log.
set -euo pipefail
# The program finds its sibling libraries beside itself, as the run command leaves it: no setting.
unset QUELTA_LIB_DIR
bin=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export QUELTA_SENHA_DEMO=Demo=Senha1
"$src/app/prepara-demo.sh" "$bin" "$work"
cd "$work"
# A login from the switches is a person's shortcut: the program logs in, opens the batch window and
# stays in use until it is closed.
QUELTA_SENHA_LOGIN="$QUELTA_SENHA_DEMO" QUELTA_CAPTURA_TELA="$work/tela.png" \
    ./QORXmlEntrada /USU=demo >saida.txt 2>&1 &
programa=$!
for _ in $(seq 1 600); do
    grep -q "Tela principal gravada" saida.txt && break
    kill -0 "$programa" 2>/dev/null || break
    sleep 0.1
done
cat saida.txt
grep -q "Login efetuado: usuário DEMO, Empresa/Revenda \[1.1\] - Serra Azul Campinas" saida.txt
sleep 1
if ! kill -0 "$programa" 2>/dev/null; then
    echo "the program ended after a login from the switches" >&2
    exit 1
fi
kill "$programa"
wait "$programa" || true
# The picture shows the window: one never painted saves as a few KB of a single colour.
test "$(stat -c %s "$work/tela.png")" -gt 20000
if grep -rq "Demo=Senha1" "$work"/*.txt 2>/dev/null; then
    echo "password found in a log" >&2
    exit 1
fi

# A refused login of a run without a person ends the program: message in logquelta.txt, no login
# line, no password in a log.
rm -f logquelta.txt
if QUELTA_SENHA_LOGIN="Errada=Senha9" ./QORXmlEntrada /USU=DEMO /AUT=S >saida.txt; then
    echo "a wrong password logged in" >&2
    exit 1
fi
grep -q "Usuário ou senha inválida." logquelta.txt
! grep -q "Login efetuado" saida.txt
! grep -rq "Errada" ./*.txt

# A database error inside the login of a run without a person ends the program as failed, never as logged in.
if command -v sqlite3 >/dev/null; then
    cp servidor/quelta.db servidor/quelta.db.ok
    sqlite3 servidor/quelta.db "drop table GER_SESSAO_USUARIO"
    if QUELTA_SENHA_LOGIN="$QUELTA_SENHA_DEMO" ./QORXmlEntrada /USU=DEMO /AUT=S >saida.txt; then
        echo "a login that raised was reported as done" >&2
        exit 1
    fi
    ! grep -q "Login efetuado" saida.txt
    mv servidor/quelta.db.ok servidor/quelta.db
fi

# A login that cannot write its session row fails with the database's message.
if command -v sqlite3 >/dev/null; then
    cp servidor/quelta.db servidor/quelta.db.ok
    sqlite3 servidor/quelta.db "create trigger CHEIO before insert on GER_SESSAO_USUARIO
        begin select raise(abort, 'database or disk is full'); end"
    rm -f logquelta.txt
    if QUELTA_SENHA_LOGIN="$QUELTA_SENHA_DEMO" QUELTA_LIB_DIR="$bin" ./QORXmlEntrada /USU=DEMO /AUT=S >saida.txt; then
        echo "a login without its session row was reported as done" >&2
        exit 1
    fi
    ! grep -q "Login efetuado" saida.txt
    grep -q "database or disk is full" logquelta.txt
    mv servidor/quelta.db.ok servidor/quelta.db
fi

# A failing start-up step ends the program before the login.
mv servidor/conexao.dat servidor/conexao.dat.off
rm -f logquelta.txt logeis.txt
if QUELTA_SENHA_LOGIN="$QUELTA_SENHA_DEMO" ./QORXmlEntrada /USU=DEMO /AUT=S >saida.txt; then
    echo "started without its connection file" >&2
    exit 1
fi
grep -q "\[Erro 2001\]" logeis.txt
! grep -q "Login efetuado" saida.txt
test ! -e logquelta.txt
echo "demo run checks passed"
