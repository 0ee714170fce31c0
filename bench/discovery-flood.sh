#!/bin/sh
# Flood benchmark: a host answering every discovery broadcast with thousands of made-up serials (and serving
# no page), beside a few real simulated displays, in a network namespace of their own behind one veth pair.
# The application itself (discovery_flood_bench runs its start-up offscreen in its own process) first runs
# with the host quiet, as the reference, then with the flood. See discovery_flood_bench.cpp for the figures.
#   cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMASLAB_BUILD_BENCH=ON
#   cmake --build build --target discovery_flood_bench lumaslab-display-sim
#   bench/discovery-flood.sh [BUILD_DIR] [DISPLAYS] [SERIALS_PER_BROADCAST]
# LUMASLAB_BENCH_SECONDS (120) sets how long each run lasts; 600 shows memory over ten minutes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
count=${2:-20}
flood=${3:-2000}

if [ -z "${LUMASLAB_BENCH_INSIDE:-}" ]; then
    # Everything below happens in a namespace of its own: nothing leaves this machine.
    exec env LUMASLAB_BENCH_INSIDE=1 "$here/../tests/netns-run" sh "$0" "$build" "$count" "$flood"
fi
if [ "$count" -lt 1 ] || [ "$count" -gt 150 ]; then
    echo "discovery-flood.sh: between 1 and 150 displays" >&2
    exit 2
fi

. "$here/../scripts/display-fleet.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/lumaslab-bench.XXXXXX")
trap 'stop_display_fleet; rm -rf "$work"' EXIT INT TERM

# The flooding host first: the simulator answers in address order, so its answers arrive ahead of the
# displays' every round.
make_fleet() {
    printf '{"displays":[{"ip":"192.168.77.100","sn":"FLOODHOST01","faults":{"noPages":true,"floodSerials":%d}}' \
        "$1" >"$work/fleet.json"
    i=0
    while [ "$i" -lt "$count" ]; do
        printf ',{"ip":"192.168.77.%d","sn":"LX10%06d","name":"Display %d"}' "$((101 + i))" "$i" "$i" \
            >>"$work/fleet.json"
        i=$((i + 1))
    done
    printf ']}\n' >>"$work/fleet.json"
}

make_fleet 0
make_display_network "$work/fleet.json" "$work" 192.168.77.1/24

run_application() {
    mode=$1
    serials=$2
    make_fleet "$serials"
    rm -f "$work/requests.jsonl"
    start_display_simulator "$build" "$work/fleet.json" "$work" --log "$work/requests.jsonl"
    rm -rf "$work/home"
    mkdir -p "$work/home"
    chmod 700 "$work/home"
    status=0
    env HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
        XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=offscreen LUMASLAB_BENCH_MODE="$mode" \
        LUMASLAB_BENCH_DISPLAYS="$count" LUMASLAB_BENCH_SIM_LOG="$work/requests.jsonl" \
        LUMASLAB_BENCH_REFERENCE_RESULT="$work/reference.txt" "$build/bench/discovery_flood_bench" || status=$?
    stop_display_simulator
    return "$status"
}

echo "== the application, the host quiet (reference)"
run_application reference 0
echo "== the application, the host answering each broadcast with $flood made-up serials"
run_application flood "$flood"
