#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts Lumaslab Manager.
# Arguments go to the application (a log level 1-4).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
# shellcheck disable=SC2086
install_packages $BUILD_PACKAGES
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target lumaslab
exec build/src/app/lumaslab "$@"
