#!/bin/sh
# Load benchmark: a thousand simulated displays on one /22, in a network namespace of their own behind
# one veth pair, found, listed and refreshed by the application itself (fleet_load_bench runs its start-up
# offscreen in its own process), shown in its fleet view; then a tenth of them stop answering. The same application on the same
# network with no display on it runs first as the reference. See fleet_load_bench.cpp for the figures.
#   cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMASLAB_BUILD_BENCH=ON
#   cmake --build build --target fleet_load_bench lumaslab-display-sim
#   bench/fleet-load.sh [BUILD_DIR] [DISPLAYS]
# LUMASLAB_BENCH_IDLE_SECONDS (30) sets the reference's length, LUMASLAB_BENCH_WATCH_SECONDS (100) how
# long the displays that stopped are watched (three of the window's 30-second checks), LUMASLAB_BENCH_STOP
# (100) how many stop, LUMASLAB_BENCH_RMEM_MAX the namespace's receive buffer limit.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
count=${2:-1000}

if [ -z "${LUMASLAB_BENCH_INSIDE:-}" ]; then
    # Everything below happens in a namespace of its own: nothing leaves this machine.
    exec env LUMASLAB_BENCH_INSIDE=1 "$here/../tests/netns-run" sh "$0" "$build" "$count"
fi
# 192.168.76.10 up to 192.168.79.254: the host part runs from 10 to 1022.
if [ "$count" -lt 1 ] || [ "$count" -gt 1013 ]; then
    echo "fleet-load.sh: between 1 and 1013 displays fit on the /22" >&2
    exit 2
fi

. "$here/../scripts/display-fleet.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/lumaslab-bench.XXXXXX")
trap 'stop_display_fleet; rm -rf "$work"' EXIT INT TERM

printf '{"displays":[' >"$work/fleet.json"
i=0
while [ "$i" -lt "$count" ]; do
    host=$((10 + i))
    [ "$i" -gt 0 ] && printf ',' >>"$work/fleet.json"
    printf '{"ip":"192.168.%d.%d","sn":"LX10%06d","name":"Display %d"}' \
        "$((76 + host / 256))" "$((host % 256))" "$i" "$i" >>"$work/fleet.json"
    i=$((i + 1))
done
printf ']}\n' >>"$work/fleet.json"

make_display_network "$work/fleet.json" "$work" --prefix 22 192.168.76.1/22
# Room for a burst of a thousand discovery answers: discovery asks for 1 MiB, which the namespace's limit
# may cut. Only this benchmark's own namespace is changed, where the kernel lets it (some keep the limit
# of a new namespace read-only). LUMASLAB_BENCH_RMEM_MAX asks for another limit, to see what it does.
wanted=${LUMASLAB_BENCH_RMEM_MAX:-}
if [ -z "$wanted" ] && [ "$(cat /proc/sys/net/core/rmem_max)" -lt 1048576 ]; then
    wanted=1048576
fi
if [ -n "$wanted" ] && ! (echo "$wanted" >/proc/sys/net/core/rmem_max) 2>/dev/null; then
    echo "net.core.rmem_max cannot be changed in this namespace" >&2
fi
echo "net.core.rmem_max $(cat /proc/sys/net/core/rmem_max)"

run_application() {
    mode=$1
    shift
    rm -rf "$work/home"
    mkdir -p "$work/home"
    chmod 700 "$work/home"
    env HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
        XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=offscreen LUMASLAB_BENCH_MODE="$mode" \
        LUMASLAB_BENCH_DISPLAYS="$count" LUMASLAB_BENCH_IDLE_RESULT="$work/idle.txt" "$@" \
        "$build/bench/fleet_load_bench"
}

echo "== the application with no display on the network"
run_application idle

echo "== the application with $count displays"
start_display_simulator "$build" "$work/fleet.json" "$work" --log "$work/requests.jsonl"
control=$(sed -n 's/^ready control=\([^ ]*\).*/\1/p' "$work/sim.out")
run_application load LUMASLAB_BENCH_SIM_LOG="$work/requests.jsonl" LUMASLAB_BENCH_FLEET_NETNS="$fleet_holder" \
    LUMASLAB_BENCH_CONTROL_URL="$control"
