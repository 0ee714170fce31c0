# Sourced by the demo and the benchmarks, inside a private network namespace already: puts simulated
# displays in a namespace of their own behind one veth pair, so the program under test sees one network
# interface as on a real PC.
#   start_display_fleet BUILD_DIR FLEET_JSON WORK_DIR [--prefix LENGTH] HOST_ADDRESS...
# Every display address of the fleet file is added on the displays' side with that prefix length (24
# unless given). Sets fleet_pid and fleet_holder; stop_display_fleet ends both. The two halves can be run
# apart, to measure the program on the same network with no display on it first:
#   make_display_network FLEET_JSON WORK_DIR [--prefix LENGTH] HOST_ADDRESS...
#   start_display_simulator BUILD_DIR FLEET_JSON WORK_DIR [SIMULATOR_OPTION...]

fleet_pid=""
fleet_holder=""

stop_display_simulator() {
    [ -n "$fleet_pid" ] && kill "$fleet_pid" 2>/dev/null
    [ -n "$fleet_pid" ] && wait "$fleet_pid" 2>/dev/null
    fleet_pid=""
}

stop_display_fleet() {
    stop_display_simulator
    [ -n "$fleet_holder" ] && kill "$fleet_holder" 2>/dev/null
    wait 2>/dev/null
    fleet_holder=""
}

make_display_network() {
    fleet=$1 work=$2
    shift 2
    fleet_prefix=24
    if [ "${1:-}" = "--prefix" ]; then
        fleet_prefix=$2
        shift 2
    fi
    unshare -n sleep infinity &
    fleet_holder=$!
    sleep 0.2
    ip link add lmfleet0 type veth peer name lmfleet1
    ip link set lmfleet1 netns "$fleet_holder"
    for address in "$@"; do
        ip addr add "$address" dev lmfleet0
    done
    ip link set lmfleet0 up
    # One ip process for all the addresses: a thousand displays would otherwise take a thousand.
    {
        echo "link set lo up"
        for address in $(grep -o '"ip" *: *"[0-9.]*"' "$fleet" | grep -o '[0-9][0-9.]*'); do
            echo "addr add $address/$fleet_prefix dev lmfleet1"
        done
        echo "link set lmfleet1 up"
    } >"$work/fleet-addresses.batch"
    nsenter -t "$fleet_holder" -n ip -batch "$work/fleet-addresses.batch"
}

start_display_simulator() {
    build=$1 fleet=$2 work=$3
    shift 3
    # Started directly, so that the pid is the simulator's own.
    nsenter -t "$fleet_holder" -n "$build/tools/display-sim/lumaslab-display-sim" --exit-with-parent \
        --fleet "$fleet" "$@" >"$work/sim.out" 2>&1 &
    fleet_pid=$!
    tries=0
    until grep -qs '^ready' "$work/sim.out"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ] || ! kill -0 "$fleet_pid" 2>/dev/null; then
            echo "the simulated displays did not start:" >&2
            cat "$work/sim.out" >&2
            return 1
        fi
        sleep 0.1
    done
}

start_display_fleet() {
    build=$1 fleet=$2 work=$3
    shift 3
    make_display_network "$fleet" "$work" "$@"
    start_display_simulator "$build" "$fleet" "$work"
}
