#!/bin/sh
# Starts Lumaslab Manager with six simulated displays, all inside a private network namespace: the
# displays sit in a namespace of their own behind one veth pair, so the application sees one network
# interface as on a real PC, and nothing it sends leaves this machine.
#   scripts/demo.sh [BUILD_DIR] [LOG_LEVEL]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
shift $(( $# > 0 ? 1 : 0 ))

if [ -z "${LUMASLAB_DEMO_INSIDE:-}" ]; then
    exec env LUMASLAB_DEMO_INSIDE=1 "$here/tests/netns-run" sh "$0" "$build" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lumaslab-demo.XXXXXX")
holder=""
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
    [ -n "$holder" ] && kill "$holder" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

unshare -n sleep infinity &
holder=$!
sleep 0.2
inside() { nsenter -t "$holder" -n "$@"; }
ip link add lmdemo0 type veth peer name lmdemo1
ip link set lmdemo1 netns "$holder"
ip addr add 192.168.77.1/24 dev lmdemo0
# The PC's side of a display attached by USB.
ip addr add 192.168.42.1/24 dev lmdemo0
ip link set lmdemo0 up
inside ip link set lo up
for address in 192.168.77.10 192.168.77.11 192.168.77.12 192.168.77.13 192.168.77.14 192.168.42.129; do
    inside ip addr add "$address/24" dev lmdemo1
done
inside ip link set lmdemo1 up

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
 {"ip":"192.168.77.14","udpSerial":"GLPD190607FF","name":"Old Poster","faults":{"legacy":true}},
 {"ip":"192.168.42.129","sn":"LX12000277","name":"Counter","model":"LX-A2","width":320,"height":960,
  "programs":[{"name":"Loyalty Card"},{"name":"usb","storageType":"usb"}],"playing":"Loyalty Card"}
]}
FLEET

# Started directly (not through the shell function) so that $! is the simulator itself.
nsenter -t "$holder" -n "$build/tools/display-sim/lumaslab-display-sim" --exit-with-parent --fleet "$work/fleet.json" >"$work/sim.out" 2>&1 &
sim_pid=$!
tries=0
until grep -q '^ready' "$work/sim.out"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$sim_pid" 2>/dev/null; then
        echo "the simulated displays did not start:" >&2
        cat "$work/sim.out" >&2
        exit 1
    fi
    sleep 0.1
done

"$build/src/app/lumaslab" "$@"
