#!/bin/sh
# Discovery benchmark: a fleet of simulated displays in a network namespace of their own, behind one
# veth pair, found by the real discovery code; see discovery_bench.cpp for the figures.
#   cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMASLAB_BUILD_BENCH=ON
#   cmake --build build --target discovery_bench lumaslab-display-sim
#   bench/discovery.sh [BUILD_DIR] [DISPLAYS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
count=${2:-100}

if [ -z "${LUMASLAB_BENCH_INSIDE:-}" ]; then
    # Everything below happens in a namespace of its own: nothing leaves this machine.
    exec env LUMASLAB_BENCH_INSIDE=1 "$here/../tests/netns-run" sh "$0" "$build" "$count"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lumaslab-bench.XXXXXX")
holder=""
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
    [ -n "$holder" ] && kill "$holder" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The displays get a namespace of their own, so discovery sees one interface as on a real PC.
unshare -n sleep 3600 &
holder=$!
sleep 0.2
ip link add lmbench0 type veth peer name lmbench1
ip link set lmbench1 netns "$holder"
ip addr add 192.168.77.1/24 dev lmbench0
ip link set lmbench0 up
inside() { nsenter -t "$holder" -n "$@"; }
inside ip link set lo up
inside ip link set lmbench1 up

printf '{"displays":[' >"$work/fleet.json"
i=0
while [ "$i" -lt "$count" ]; do
    address="192.168.77.$((10 + i))"
    inside ip addr add "$address/24" dev lmbench1
    [ "$i" -gt 0 ] && printf ',' >>"$work/fleet.json"
    printf '{"ip":"%s","sn":"LX10%06d","name":"Display %d"}' "$address" "$i" "$i" >>"$work/fleet.json"
    i=$((i + 1))
done
printf ']}\n' >>"$work/fleet.json"

# Started directly (not through the shell function) so that $! is the simulator itself.
nsenter -t "$holder" -n "$build/tools/display-sim/lumaslab-display-sim" --exit-with-parent --fleet "$work/fleet.json" >"$work/sim.out" 2>&1 &
sim_pid=$!
tries=0
until grep -q '^ready' "$work/sim.out"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
        echo "the simulator did not start" >&2
        cat "$work/sim.out" >&2
        exit 1
    fi
    sleep 0.1
done

LUMASLAB_BENCH_DISPLAYS="$count" "$build/bench/discovery_bench"
