#!/usr/bin/env bash
# Builds the benchmarks into build-bench/ and runs every one; each prints its ratio against its reference.
# The ones that talk to simulated displays run inside a private network namespace through their scripts
# (discovery.sh, fleet-load.sh, gui-stall.sh, upload.sh, upload-dialog.sh, group-upload.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMASLAB_BUILD_TESTS=OFF -DLUMASLAB_BUILD_BENCH=ON
cmake --build build-bench
for bench in build-bench/bench/*_bench; do
    name=$(basename "$bench")
    # fleet_load_bench → bench/fleet-load.sh
    script="bench/$(echo "${name%_bench}" | tr _ -).sh"
    echo "== $name"
    if [ -x "$script" ]; then
        "$script" build-bench
    else
        "$bench" "$@"
    fi
done
# Scripts with no benchmark program of their own.
echo "== group-upload"
bench/group-upload.sh build-bench
