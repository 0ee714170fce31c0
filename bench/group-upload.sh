#!/bin/sh
# Group upload benchmark: a stored program with one 8 MiB asset sent by lumaslab-cli to eight simulated
# displays, each taking uploads at no more than 4 MiB/s (the simulator's rateKBps), inside a private
# network namespace. Measured in the same run:
#   (a) "upload" to one display, the reference;
#   (b) "group upload" to the eight, one after the other;
#   (c) "group upload --parallel 8".
#   cmake --build build --target lumaslab-cli lumaslab-display-sim
#   bench/group-upload.sh [BUILD_DIR] [DISPLAYS] [RATE_KBPS]
# Prints the three times and the ratios b/a (about the number of displays) and c/a (goal <= 1.3).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
displays=${2:-8}
rate=${3:-4096}

if [ -z "${LUMASLAB_BENCH_INSIDE:-}" ]; then
    # Everything below happens in a namespace of its own: nothing leaves this machine.
    exec env LUMASLAB_BENCH_INSIDE=1 "$here/../tests/netns-run" sh "$0" "$build" "$displays" "$rate"
fi

cli="$build/tools/cli/lumaslab-cli"
work=$(mktemp -d "${TMPDIR:-/tmp}/lumaslab-bench.XXXXXX")
# Kept in memory where possible, so the disk does not decide the figures.
storage=$(mktemp -d /dev/shm/lumaslab-bench.XXXXXX 2>/dev/null || mktemp -d "$work/storage.XXXXXX")
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work" "$storage"
}
trap cleanup EXIT INT TERM

ip link add lmbench0 type veth peer name lmbench1
ip addr add 192.168.77.1/24 dev lmbench0
addresses=""
sim_displays=""
i=0
while [ "$i" -lt "$displays" ]; do
    address="192.168.77.$((10 + i))"
    ip addr add "$address/24" dev lmbench1
    addresses="$addresses $address"
    sim_displays="$sim_displays --display $address,sn=LXBENCH$((1000 + i)),rateKBps=$rate"
    i=$((i + 1))
done
ip link set lmbench0 up
ip link set lmbench1 up

mkdir -p "$storage/sim"
: >"$work/sim.out"
# shellcheck disable=SC2086 # one word per option
"$build/tools/display-sim/lumaslab-display-sim" $sim_displays --storage "$storage/sim" >"$work/sim.out" &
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

export XDG_DATA_HOME="$storage/data"
head -c $((8 * 1024 * 1024)) /dev/urandom >"$work/bench.mp4"
"$cli" program create Bench --size 348x1044 "$work/bench.mp4"
# shellcheck disable=SC2086
"$cli" group create Bench $addresses >/dev/null

# Seconds the command took; it must succeed.
timed() {
    start=$(date +%s.%N)
    "$@" >"$work/out" 2>"$work/err" || {
        cat "$work/out" "$work/err" >&2
        echo "failed: $*" >&2
        exit 1
    }
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ printf "%.3f", $2 - $1 }'
}

first=${addresses# }
first=${first%% *}
single=$(timed "$cli" upload "$first" Bench)
sequential=$(timed "$cli" group upload Bench Bench)
parallel=$(timed "$cli" group upload Bench Bench --parallel "$displays")

echo "displays=$displays rate_KiB_per_s=$rate asset_MiB=8"
echo "single_upload_s=$single"
echo "group_sequential_s=$sequential"
echo "group_parallel_s=$parallel"
echo "$single $sequential $parallel" | awk '{ printf "sequential_ratio=%.2f\nparallel_ratio=%.2f (goal <= 1.3)\n", $2 / $1, $3 / $1 }'
