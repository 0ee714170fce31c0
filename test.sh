#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test, each inside a private network namespace;
# every fuzz target's corpus is replayed among them (campaigns are scripts/fuzz.sh's).
#   ./test.sh               the suite
#   ./test.sh --sanitize    the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
# Further arguments go to ctest (for example -R DiscoveryRound).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
# shellcheck disable=SC2086
install_packages $BUILD_PACKAGES $TEST_PACKAGES

build=build
options=()
exclude=()
if [ "${1:-}" = "--sanitize" ]; then
    shift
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
