#!/bin/sh
# Starts Lumaslab Manager with seven simulated displays, all inside a private network namespace, so
# nothing it sends leaves this machine.
#   scripts/demo.sh [BUILD_DIR] [LOG_LEVEL]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
shift $(($# > 0 ? 1 : 0))

if [ -z "${LUMASLAB_DEMO_INSIDE:-}" ]; then
    exec env LUMASLAB_DEMO_INSIDE=1 "$here/tests/netns-run" sh "$0" "$build" "$@"
fi

. "$here/scripts/display-fleet.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/lumaslab-demo.XXXXXX")
trap 'stop_display_fleet; rm -rf "$work"' EXIT INT TERM

cat >"$work/fleet.json" <<'FLEET'
{"displays":[
 {"ip":"192.168.77.10","sn":"LX10000117","name":"Lobby","model":"LX-A1","width":348,"height":1044,
  "brightness":80,"programs":[{"name":"Spring Sale"},{"name":"Welcome"},{"name":"Default","isReserved":true}],
  "playing":"Spring Sale"},
 {"ip":"192.168.77.11","sn":"LX31000342","name":"Shop Window","model":"LX-C1","width":288,"height":972,
  "programs":[{"name":"New Arrivals"},{"name":"Opening Hours"}],"playing":"New Arrivals"},
 {"ip":"192.168.77.12","sn":"LX21000058","name":"Entrance","model":"LX-B1","width":320,"height":1080,
  "programs":[{"name":"Welcome"}],"playing":"Welcome"},
 {"ip":"192.168.77.13","sn":"LX32000901","name":"Café Corner","model":"LX-C2","width":224,"height":756,
  "programs":[{"name":"Menu"},{"name":"Happy Hour"}],"playing":"Menu"},
 {"ip":"192.168.77.15","sn":"LX31000517","name":"Shop Window Right","model":"LX-C1","width":288,"height":972,
  "programs":[{"name":"New Arrivals"}],"playing":"New Arrivals"},
 {"ip":"192.168.77.14","udpSerial":"GLPD190607FF","name":"Old Poster","faults":{"legacy":true}},
 {"ip":"192.168.42.129","sn":"LX12000277","name":"Counter","model":"LX-A2","width":320,"height":960,
  "programs":[{"name":"Loyalty Card"},{"name":"usb","storageType":"usb"}],"playing":"Loyalty Card"}
]}
FLEET

# The PC's own addresses: the shop network and its side of a display attached by USB.
start_display_fleet "$build" "$work/fleet.json" "$work" 192.168.77.1/24 192.168.42.1/24
"$build/src/app/lumaslab" "$@"
