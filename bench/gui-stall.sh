#!/bin/sh
# Window stall benchmark: one simulated display that answers every request after 5 s, in a network
# namespace of its own behind one veth pair, and the device panel and "Advanced Settings" talking to it in
# this process, offscreen; see gui_stall_bench.cpp for the figures.
#   cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMASLAB_BUILD_BENCH=ON
#   cmake --build build --target gui_stall_bench lumaslab-display-sim
#   bench/gui-stall.sh [BUILD_DIR] [DELAY_MS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
delay=${2:-5000}

if [ -z "${LUMASLAB_BENCH_INSIDE:-}" ]; then
    # Everything below happens in a namespace of its own: nothing leaves this machine.
    exec env LUMASLAB_BENCH_INSIDE=1 "$here/../tests/netns-run" sh "$0" "$build" "$delay"
fi

. "$here/../scripts/display-fleet.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/lumaslab-bench.XXXXXX")
trap 'stop_display_fleet; rm -rf "$work"' EXIT INT TERM

printf '{"displays":[{"ip":"192.168.77.10","sn":"LX31000342","name":"Lobby","width":288,"height":972,' >"$work/fleet.json"
printf '"programs":[{"name":"A"},{"name":"B"}],"playing":"A","faults":{"delayMs":%d}}]}\n' "$delay" >>"$work/fleet.json"
start_display_fleet "$build" "$work/fleet.json" "$work" 192.168.77.1/24

mkdir -p "$work/home"
chmod 700 "$work/home"
env HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
    XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=offscreen LUMASLAB_BENCH_DISPLAY=192.168.77.10 \
    "$build/bench/gui_stall_bench"
