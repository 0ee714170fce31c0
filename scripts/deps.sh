# Shared by run.sh and test.sh: installs the Debian packages that are missing (nothing when all are
# present). On systems without apt it prints what to install and goes on.

BUILD_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev
qt6-image-formats-plugins libjsoncpp-dev libcurl4-openssl-dev libsqlite3-dev libcpp-httplib-dev iproute2 ffmpeg
librsvg2-bin dpkg-dev file"
# The package check (tests/package) validates the menu entry, the AppStream data and the manual pages;
# promtool (in prometheus) checks the watcher's metrics page; the desktop notifications are tried on a
# private dbus-daemon; systemd-analyze checks the watcher's user unit.
TEST_PACKAGES="libgtest-dev libgmock-dev lintian desktop-file-utils appstream man-db groff-base prometheus
dbus-daemon systemd"
# clang++ and its runtimes (libFuzzer, the address and undefined-behaviour sanitizers) for scripts/fuzz.sh.
FUZZ_PACKAGES="clang-14 libclang-rt-14-dev"

missing_packages() {
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            printf '%s ' "$package"
        fi
    done
}

install_packages() {
    # shellcheck disable=SC2086
    if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
        echo "Not a Debian-like system: make sure these (or their equivalents) are installed:" >&2
        echo "  $*" >&2
        return 0
    fi
    missing=$(missing_packages "$@")
    [ -z "$missing" ] && return 0
    echo "Installing missing packages: $missing" >&2
    if [ "$(id -u)" -eq 0 ]; then
        run_as_root=""
    elif command -v sudo >/dev/null 2>&1; then
        run_as_root="sudo"
    else
        echo "Please install as root: apt-get install $missing" >&2
        return 1
    fi
    # shellcheck disable=SC2086
    $run_as_root apt-get update -q &&
        DEBIAN_FRONTEND=noninteractive $run_as_root apt-get install -y -q --no-install-recommends $missing
}
