# Sourced by the demo and the discovery benchmark, inside a private network namespace already: puts
# simulated displays in a namespace of their own behind one veth pair, so the program under test sees
# one network interface as on a real PC.
#   start_display_fleet BUILD_DIR FLEET_JSON WORK_DIR HOST_ADDRESS...
# Every display address of the fleet file is added on the displays' side as a /24. Sets fleet_pid and
# fleet_holder; stop_display_fleet ends both.

fleet_pid=""
fleet_holder=""

stop_display_fleet() {
    [ -n "$fleet_pid" ] && kill "$fleet_pid" 2>/dev/null
    [ -n "$fleet_holder" ] && kill "$fleet_holder" 2>/dev/null
    wait 2>/dev/null
    fleet_pid=""
    fleet_holder=""
}

start_display_fleet() {
    build=$1 fleet=$2 work=$3
    shift 3
    unshare -n sleep infinity &
    fleet_holder=$!
    sleep 0.2
    ip link add lmfleet0 type veth peer name lmfleet1
    ip link set lmfleet1 netns "$fleet_holder"
    for address in "$@"; do
        ip addr add "$address" dev lmfleet0
    done
    ip link set lmfleet0 up
    nsenter -t "$fleet_holder" -n ip link set lo up
    for address in $(grep -o '"ip" *: *"[0-9.]*"' "$fleet" | grep -o '[0-9][0-9.]*'); do
        nsenter -t "$fleet_holder" -n ip addr add "$address/24" dev lmfleet1
    done
    nsenter -t "$fleet_holder" -n ip link set lmfleet1 up
    # Started directly, so that the pid is the simulator's own.
    nsenter -t "$fleet_holder" -n "$build/tools/display-sim/lumaslab-display-sim" --exit-with-parent \
        --fleet "$fleet" >"$work/sim.out" 2>&1 &
    fleet_pid=$!
    tries=0
    until grep -q '^ready' "$work/sim.out"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ] || ! kill -0 "$fleet_pid" 2>/dev/null; then
            echo "the simulated displays did not start:" >&2
            cat "$work/sim.out" >&2
            return 1
        fi
        sleep 0.1
    done
}
