#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test, each inside a private network namespace;
# then builds the fuzz targets into build-fuzz/ and runs each briefly.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
# shellcheck disable=SC2086
install_packages $BUILD_PACKAGES $TEST_PACKAGES $FUZZ_PACKAGES
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMASLAB_BUILD_TESTS=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
# Every reader of outside input, a few seconds each on its corpus.
scripts/fuzz.sh --brief
