#!/usr/bin/env bash
# A private Firebird 3 server on loopback, for the tests, the demo and the benchmarks; it never
# touches the system's service or its files.
#
#   firebird-privado.sh start <folder> [owner pid]   starts one in <folder> (made here), prints its port
#   firebird-privado.sh stop <folder>                stops it and removes the folder
#   firebird-privado.sh run <folder> -- command ...  starts one, runs the command, stops it at the end
#
# The folder gets the server's own configuration, lock and temporary folders and its own security
# database, with the administrator SYSDBA. The administrator's password comes from
# QUELTA_SENHA_FIREBIRD_PADRAO (the program's setting for it): "run" makes one when it is not set and
# hands it to the command in the environment; it is never written to a file or a command line.
# A started server watches its owner (the given pid, else the caller) and stops when it ends, so a
# killed test program leaves no server or folder behind. The port is free on loopback when chosen;
# QUELTA_FB_PORTA fixes it instead.
set -euo pipefail

raiz_sistema=/usr/lib/x86_64-linux-gnu/firebird/3.0
servidor=/usr/sbin/firebird
isql=isql-fb

uso() {
    echo "uso: firebird-privado.sh start <pasta> [pid do dono] | stop <pasta> | run <pasta> -- comando ..." >&2
    exit 2
}

# The inodes of the sockets listening on the loopback port, from the kernel's socket table (a
# connection attempt to a port in the ephemeral range can connect to itself and pass for a listener).
ouvintes() {
    awk -v porta="$(printf ':%04X' "$1")" \
        '($2 == "0100007F" porta || $2 == "00000000" porta) && $4 == "0A" { print $10 }' /proc/net/tcp
}

escuta() {
    [ -n "$(ouvintes "$1")" ]
}

# Whether the server of that pid is the one listening on the port (another program's server may have
# taken the same port a moment before).
servidor_escuta() {
    local inode
    for inode in $(ouvintes "$1"); do
        if ls -l "/proc/$2/fd" 2>/dev/null | grep -q "socket:\[$inode\]"; then
            return 0
        fi
    done
    return 1
}

# A port nobody listens on at loopback, below the range the kernel hands out to outgoing
# connections (such a port may be taken by a client's connection when the server binds it).
porta_livre() {
    local porta efemeras
    efemeras=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
    for _ in $(seq 1 50); do
        porta=$(shuf -i "10000-$((efemeras - 1))" -n 1)
        if ! escuta "$porta"; then
            echo "$porta"
            return 0
        fi
    done
    return 1
}

# The environment that makes the server and its tools use the folder and nothing of the system's.
ambiente() {
    export FIREBIRD="$1" FIREBIRD_LOCK="$1/lock" FIREBIRD_TMP="$1/tmp"
}

configura() {
    local pasta=$1 porta=$2
    mkdir -p "$pasta/lock" "$pasta/tmp" "$pasta/dados"
    chmod 700 "$pasta"
    for item in plugins intl UDF lib firebird.msg; do
        ln -sfn "$raiz_sistema/$item" "$pasta/$item"
    done
    cat >"$pasta/firebird.conf" <<CONF
RemoteServicePort = $porta
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $pasta/security3.fdb
UdfAccess = None
ExternalFileAccess = None
AuthServer = Srp256, Srp
UserManager = Srp
WireCrypt = Enabled
DefaultDbCachePages = 2048
CONF
    : >"$pasta/plugins.conf"
    : >"$pasta/databases.conf"
}

# The security database with the administrator, made through the embedded engine before the
# server starts; the password reaches isql on its input.
cria_seguranca() {
    local pasta=$1
    {
        printf "create database '%s' user SYSDBA;\n" "$pasta/security3.fdb"
        printf "create user SYSDBA password '%s' using plugin Srp;\n" "${QUELTA_SENHA_FIREBIRD_PADRAO//\'/\'\'}"
        printf "commit;\nexit;\n"
    } | "$isql" -q >/dev/null
}

# A machine busy with a build and other servers starting can keep a new server from its port for
# many seconds; the wait ends early when the server ends.
aguarda_porta() {
    local porta=$1 pid=$2 prazo=$((SECONDS + 90))
    while [ "$SECONDS" -lt "$prazo" ]; do
        kill -0 "$pid" 2>/dev/null || return 1
        if servidor_escuta "$porta" "$pid"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

inicia() {
    local pasta dono porta pid
    pasta=$(realpath -m "$1")
    dono=${2:-$PPID}
    : "${QUELTA_SENHA_FIREBIRD_PADRAO:?a senha do administrador vem de QUELTA_SENHA_FIREBIRD_PADRAO}"
    if [ -e "$pasta/servidor.pid" ] && kill -0 "$(cat "$pasta/servidor.pid")" 2>/dev/null; then
        echo "firebird-privado.sh: já há um servidor em $pasta" >&2
        exit 1
    fi
    # A free port can be taken by another program's server before this one binds it: another port.
    for tentativa in 1 2 3; do
        porta=${QUELTA_FB_PORTA:-$(porta_livre)}
        configura "$pasta" "$porta"
        ambiente "$pasta"
        rm -f "$pasta/security3.fdb"
        cria_seguranca "$pasta"
        setsid "$servidor" </dev/null >"$pasta/servidor.log" 2>&1 &
        pid=$!
        echo "$pid" >"$pasta/servidor.pid"
        echo "$porta" >"$pasta/porta"
        if aguarda_porta "$porta" "$pid"; then
            break
        fi
        if kill -0 "$pid" 2>/dev/null; then
            echo "firebird-privado.sh: o servidor não abriu a porta $porta em 90 s" >&2
        else
            echo "firebird-privado.sh: o servidor terminou antes de abrir a porta $porta" >&2
        fi
        cat "$pasta/servidor.log" "$pasta/firebird.log" 2>/dev/null >&2 || true
        kill "$pid" 2>/dev/null || true
        if [ -n "${QUELTA_FB_PORTA:-}" ] || [ "$tentativa" = 3 ]; then
            exit 1
        fi
        sleep 1
    done
    # The watcher ends the server with its owner, and removes the folder of an owner that died.
    (
        while kill -0 "$dono" 2>/dev/null && kill -0 "$pid" 2>/dev/null; do
            sleep 1
        done
        if kill "$pid" 2>/dev/null; then
            sleep 2
            kill -9 "$pid" 2>/dev/null || true
            rm -rf "$pasta"
        fi
    ) </dev/null >/dev/null 2>&1 &
    disown
    echo "$porta"
}

para() {
    local pasta pid
    pasta=$(realpath -m "$1")
    [ -d "$pasta" ] || return 0
    if [ -f "$pasta/servidor.pid" ]; then
        pid=$(cat "$pasta/servidor.pid")
        if kill "$pid" 2>/dev/null; then
            for _ in $(seq 1 50); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -9 "$pid" 2>/dev/null || true
        fi
    fi
    rm -rf "$pasta"
}

[ $# -ge 2 ] || uso
acao=$1
pasta=$2
shift 2
case "$acao" in
    start) inicia "$pasta" "${1:-}" ;;
    stop) para "$pasta" ;;
    run)
        [ "${1:-}" = "--" ] || uso
        shift
        [ $# -gt 0 ] || uso
        if [ -z "${QUELTA_SENHA_FIREBIRD_PADRAO:-}" ]; then
            QUELTA_SENHA_FIREBIRD_PADRAO=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
            export QUELTA_SENHA_FIREBIRD_PADRAO
        fi
        trap 'para "$pasta"' EXIT
        trap 'exit 130' INT TERM
        QUELTA_FB_PORTA=$(inicia "$pasta" $$)
        export QUELTA_FB_PORTA QUELTA_FB_PASTA
        QUELTA_FB_PASTA=$(realpath -m "$pasta")
        "$@"
        ;;
    *) uso ;;
esac
