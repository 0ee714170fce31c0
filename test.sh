#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test, each inside a private network namespace;
# then builds the fuzz targets into build-fuzz/ and runs each briefly.
#   ./test.sh               the suite and the brief fuzz runs
#   ./test.sh --sanitize    the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
# Further arguments go to ctest (for example -R DiscoveryRound).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
# shellcheck disable=SC2086
install_packages $BUILD_PACKAGES $TEST_PACKAGES $FUZZ_PACKAGES

build=build
options=()
exclude=()
sanitize=
if [ "${1:-}" = "--sanitize" ]; then
    shift
    sanitize=1
    build=build-asan
    options=(-DLUMASLAB_SANITIZE=ON)
    # The package is made of release binaries; sanitized ones are not what users install.
    exclude=(-LE package)
    # Every finding fails its test; a leak inside a library we use, not ours, goes into tests/lsan.supp.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMASLAB_BUILD_TESTS=ON "${options[@]}"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${exclude[@]}" "$@"
# Every reader of outside input, a few seconds each on its corpus (already sanitized: no second run needed).
[ -n "$sanitize" ] || scripts/fuzz.sh --brief
