# shellcheck shell=sh
# Shared by the benchmarks that serve simulated displays inside a namespace of their own; sourced once the
# script runs inside tests/netns-run, with $build set.
#   bench_network              work and storage folders (removed on exit) and the veth pair, the PC's end at
#                              192.168.77.1/24 on lmbench0; display addresses go on lmbench1
#   bench_start_sim OPTION...  brings the pair up and starts lumaslab-display-sim with these options

bench_cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work" "$storage"
}

bench_network() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/lumaslab-bench.XXXXXX")
    # Kept in memory where possible, so the disk does not decide the figures.
    storage=$(mktemp -d /dev/shm/lumaslab-bench.XXXXXX 2>/dev/null || mktemp -d "$work/storage.XXXXXX")
    sim_pid=""
    trap bench_cleanup EXIT INT TERM
    ip link add lmbench0 type veth peer name lmbench1
    ip addr add 192.168.77.1/24 dev lmbench0
}

bench_start_sim() {
    ip link set lmbench0 up
    ip link set lmbench1 up
    mkdir -p "$storage/sim"
    : >"$work/sim.out"
    # shellcheck disable=SC2154 # set by the script that sources this
    "$build/tools/display-sim/lumaslab-display-sim" "$@" --storage "$storage/sim" >"$work/sim.out" &
    sim_pid=$!
    tries=0
    until grep -q '^ready' "$work/sim.out"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ]; then
            echo "the simulator did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
}
