# copias <program>: the pids of the running processes of that program file, one a line; sourced by
# the runs at scale that wait for a chain of relaunched copies.
#
# A copy starts the next one and then ends, so a listing taken before the start and checked after
# the end sees neither: when no listed process is alive, a new listing that holds a process the
# first did not is looked at again.
copias() {
    local programa=$1 pid lista anterior vivas
    lista=$(pgrep -x "$(basename "$programa" | cut -c1-15)" || true)
    while :; do
        vivas=0
        for pid in $lista; do
            if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$programa" ]; then
                echo "$pid"
                vivas=1
            fi
        done
        [ "$vivas" -eq 0 ] || return 0
        anterior=$lista
        lista=$(pgrep -x "$(basename "$programa" | cut -c1-15)" || true)
        [ -n "$(comm -13 <(sort <<<"$anterior") <(sort <<<"$lista"))" ] || return 0
    done
}
