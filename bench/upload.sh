#!/bin/sh
# Upload benchmark: a 256 MiB file sent to one simulated display by CHttpClient::UploadFile and by
# curl's multipart upload, in the same run, inside a private network namespace.
#   cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMASLAB_BUILD_BENCH=ON
#   cmake --build build --target upload_bench lumaslab-display-sim
#   bench/upload.sh [BUILD_DIR] [SIZE_MIB]
# Prints throughput_ratio (ours / curl, goal >= 0.9) and peak_above_baseline_MiB (goal < 32).
# With LUMASLAB_UPLOAD_BENCH=dialog it runs upload_dialog_bench instead (bench/upload-dialog.sh).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
size_mib=${2:-256}

if [ -z "${LUMASLAB_BENCH_INSIDE:-}" ]; then
    # Everything below happens in a namespace of its own: nothing leaves this machine.
    exec env LUMASLAB_BENCH_INSIDE=1 LUMASLAB_UPLOAD_BENCH="${LUMASLAB_UPLOAD_BENCH:-}" \
        "$here/../tests/netns-run" sh "$0" "$build" "$size_mib"
fi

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
ip addr add 192.168.77.10/24 dev lmbench1
ip link set lmbench0 up
ip link set lmbench1 up

mkdir -p "$storage/sim"
"$build/tools/display-sim/lumaslab-display-sim" --display 192.168.77.10 --storage "$storage/sim" >"$work/sim.out" &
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

if [ "${LUMASLAB_UPLOAD_BENCH:-}" = dialog ]; then
    # The asset lies in the stored program "Bench", so storing the program copies nothing.
    asset="$storage/data/Lumaslab/Programs/Bench/assets/bench.mp4"
    mkdir -p "$(dirname "$asset")"
    head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$asset"
    XDG_DATA_HOME="$storage/data" LUMASLAB_BENCH_ADDRESS=192.168.77.10 LUMASLAB_BENCH_FILE="$asset" \
        "$build/bench/upload_dialog_bench"
    exit
fi
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$storage/bench.bin"
LUMASLAB_BENCH_URL=http://192.168.77.10/lumaslab_api/api/upload-asset \
LUMASLAB_BENCH_FILE="$storage/bench.bin" \
    "$build/bench/upload_bench"
