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

# shellcheck source=bench/sim-network.sh
. "$here/sim-network.sh"
bench_network
ip addr add 192.168.77.10/24 dev lmbench1
bench_start_sim --display 192.168.77.10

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
