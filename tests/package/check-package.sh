#!/bin/sh
# Makes the Debian package of a build tree in a temporary folder and checks it as a user's machine would
# see it: the menu entry, the AppStream data, lintian, the manual pages, the icons, and the installed
# programs starting with the system's Qt. ctest runs it inside tests/netns-wrap (it starts lumaslab-cli).
#   tests/netns-wrap tests/package/check-package.sh BUILD_DIR
set -u
if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd) || exit 2
for tool in cpack dpkg-deb desktop-file-validate appstreamcli lintian man file systemd-analyze; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "missing $tool: scripts/deps.sh lists the packages (./test.sh installs them)" >&2
        exit 1
    fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/lumaslab-package.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
fi
set -- "$work"/out/lumaslab_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "FAIL: no single lumaslab_*.deb in $work/out" >&2
    exit 1
fi
deb=$1
version=$(dpkg-deb -f "$deb" Version)
echo "package: $(basename "$deb")"
dpkg-deb -f "$deb" Depends Recommends
case $(dpkg-deb -f "$deb" Depends) in
*libqt6core6*) ;;
*) fail "Depends lacks the Qt libraries (shlibdeps did not run?)" ;;
esac
dpkg-deb -f "$deb" Recommends | grep -q ffmpeg || fail "ffmpeg is not recommended"
root=$work/root
dpkg-deb -x "$deb" "$root"

id=io.lumaslab.Manager
for file in usr/bin/lumaslab usr/bin/lumaslab-cli usr/bin/lumaslab-display-sim usr/bin/lumaslab-watch \
    usr/lib/systemd/user/lumaslab-watch.service usr/share/man/man1/lumaslab-watch.1.gz \
    usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/icons/hicolor/48x48/apps/$id.png \
    usr/share/icons/hicolor/256x256/apps/$id.png usr/share/man/man1/lumaslab.1.gz \
    usr/share/man/man1/lumaslab-cli.1.gz usr/share/man/man1/lumaslab-display-sim.1.gz \
    usr/share/bash-completion/completions/lumaslab-cli; do
    [ -f "$root/$file" ] || fail "$file is not in the package"
done
for size in 48 256; do
    file "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png" | grep -q "PNG image data, $size x $size" ||
        fail "the ${size}x$size icon is not a $size-pixel PNG"
done

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -q "^Exec=lumaslab$" "$root/usr/share/applications/$id.desktop" || fail "the menu entry does not start lumaslab"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream release is not the package's version $version"

# The licence, the same in the copyright file (which lintian reads as DEP-5) and in the AppStream data.
grep -q "^License: Apache-2.0$" "$root/usr/share/doc/lumaslab/copyright" ||
    fail "the copyright file does not give the Apache-2.0 licence"
grep -q "<project_license>Apache-2.0</project_license>" "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream data does not give the Apache-2.0 licence"

# Every warning is fixed or overridden (with its reason) in the override file the package carries.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian"

for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
    MANWIDTH=80 man -l "$page" | grep -q "Lumaslab $version" || fail "$(basename "$page") does not name version $version"
done

# The installed programs find everything they link on the system (no RUNPATH, no build folder).
for program in lumaslab lumaslab-cli lumaslab-display-sim lumaslab-watch; do
    missing=$(ldd "$root/usr/bin/$program" | grep "not found")
    [ -z "$missing" ] || fail "$program: $missing"
    ! readelf -d "$root/usr/bin/$program" | grep -q "RUNPATH\|RPATH" || fail "$program carries a run path"
done
cli=$root/usr/bin/lumaslab-cli
"$cli" --help >"$work/help.txt" || fail "lumaslab-cli --help"
head -n 1 "$work/help.txt" | grep -q "^Usage: lumaslab-cli" || fail "lumaslab-cli --help: $(head -n 1 "$work/help.txt")"
[ "$("$cli" --version)" = "lumaslab-cli v$version" ] || fail "lumaslab-cli --version: $("$cli" --version)"
"$root/usr/bin/lumaslab-display-sim" --help | grep -q "^Usage: lumaslab-display-sim" || fail "lumaslab-display-sim --help"
"$root/usr/bin/lumaslab-watch" --help | grep -q "^Usage: lumaslab-watch" || fail "lumaslab-watch --help"
[ "$("$root/usr/bin/lumaslab-watch" --version)" = "lumaslab-watch v$version" ] || fail "lumaslab-watch --version"
# The user unit as systemd reads it, its program where the package puts it.
unit=$work/lumaslab-watch.service
grep -q "^ExecStart=lumaslab-watch --foreground$" "$root/usr/lib/systemd/user/lumaslab-watch.service" ||
    fail "the unit does not start the watcher in the foreground"
sed "s|^ExecStart=lumaslab-watch|ExecStart=$root/usr/bin/lumaslab-watch|" \
    "$root/usr/lib/systemd/user/lumaslab-watch.service" >"$unit"
verify=$(systemd-analyze verify --man=no "$unit" 2>&1) || fail "systemd-analyze verify: $verify"

# The manual page and the completion know every command that --help lists.
MANWIDTH=200 man -l "$root/usr/share/man/man1/lumaslab-cli.1.gz" >"$work/cli.man" 2>/dev/null
completion=$root/usr/share/bash-completion/completions/lumaslab-cli
complete_words() {
    bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _lumaslab_cli; printf "%s\n" "${COMPREPLY[@]}"' \
        sh "$completion" lumaslab-cli "$@"
}
commands=$(grep -oE '^  ((program|group|cascade) )?[a-z-]+' "$work/help.txt" | sed 's/^  //' | sort -u)
[ "$(echo "$commands" | wc -l)" -ge 30 ] || fail "too few commands found in --help: $commands"
for command in $(echo "$commands" | tr ' ' '+'); do
    name=$(echo "$command" | tr '+' ' ')
    grep -qE "^ +$name( |\$)" "$work/cli.man" || fail "the manual page lacks \"$name\""
    case $name in
    *" "*) complete_words "${name% *}" "" | grep -qx "${name#* }" || fail "completion lacks \"$name\"" ;;
    *) complete_words "" | grep -qx "$name" || fail "completion lacks \"$name\"" ;;
    esac
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package checks passed: $(basename "$deb")"
