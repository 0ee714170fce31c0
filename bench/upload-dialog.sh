#!/bin/sh
# Upload through program management's worker and progress dialog against the bare CHttpClient::UploadFile:
# a 256 MiB asset to one simulated display, in the same run, inside a private network namespace (the
# setting of bench/upload.sh).
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMASLAB_BUILD_BENCH=ON
#   cmake --build build-bench --target upload_dialog_bench lumaslab-display-sim
#   bench/upload-dialog.sh [BUILD_DIR] [SIZE_MIB]
# Prints throughput_ratio (dialog / bare, goal >= 0.9).
set -eu
exec env LUMASLAB_UPLOAD_BENCH=dialog sh "$(dirname "$0")/upload.sh" "$@"
