#!/usr/bin/env bash
# Builds the Debian package: a Release build of the three programs in build-package/ with Debian's
# hardening flags, then cpack -G DEB. Prints the package's path; install it with
#   sudo apt install ./build-package/lumaslab_3.6_amd64.deb
#   scripts/package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
# shellcheck disable=SC2086
install_packages $BUILD_PACKAGES
build=${1:-build-package}
flags=()
if command -v dpkg-buildflags >/dev/null 2>&1; then
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    flags=(-DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)")
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMASLAB_BUILD_TESTS=OFF "${flags[@]}" >/dev/null
cmake --build "$build"
(cd "$build" && cpack -G DEB >cpack.log) || { cat "$build/cpack.log" >&2; exit 1; }
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$build/cpack.log"
