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
# shellcheck source=bench/sim-network.sh
. "$here/sim-network.sh"
bench_network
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
# shellcheck disable=SC2086 # one word per option
bench_start_sim $sim_displays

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
