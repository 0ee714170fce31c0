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

. "$here/../scripts/display-fleet.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/lumaslab-bench.XXXXXX")
trap 'stop_display_fleet; rm -rf "$work"' EXIT INT TERM

printf '{"displays":[' >"$work/fleet.json"
i=0
while [ "$i" -lt "$count" ]; do
    [ "$i" -gt 0 ] && printf ',' >>"$work/fleet.json"
    printf '{"ip":"192.168.77.%d","sn":"LX10%06d","name":"Display %d"}' "$((10 + i))" "$i" "$i" >>"$work/fleet.json"
    i=$((i + 1))
done
printf ']}\n' >>"$work/fleet.json"

start_display_fleet "$build" "$work/fleet.json" "$work" 192.168.77.1/24
LUMASLAB_BENCH_DISPLAYS="$count" "$build/bench/discovery_bench"
