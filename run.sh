#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts Lumaslab Manager.
# Arguments go to the application (a log level 1-4). With --demo first, it starts inside a private
# network namespace together with seven simulated displays.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
# shellcheck disable=SC2086
install_packages $BUILD_PACKAGES
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${1:-}" = "--demo" ]; then
    shift
    cmake --build build --target lumaslab lumaslab-display-sim
    exec scripts/demo.sh build "$@"
fi
cmake --build build --target lumaslab
exec build/src/app/lumaslab "$@"
