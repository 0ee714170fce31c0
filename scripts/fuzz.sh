#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang into build-fuzz/ and runs them, each inside a
# private network namespace (tests/netns-wrap), one after the other.
#
#   scripts/fuzz.sh --seconds 600 program_list_fuzz   # one campaign of ten minutes
#   scripts/fuzz.sh --seconds 60                      # every target for a minute
#   scripts/fuzz.sh --brief                           # every target for 5 s on its corpus alone
#   scripts/fuzz.sh --list
#
# A campaign starts from tests/fuzz/corpus/<target>; what it finds new goes to
# build-fuzz/fuzz-work/<target>/corpus, and crashes, leaks and slow inputs to
# build-fuzz/fuzz-work/<target>/artifacts. --merge adds the new inputs that reach new code to the
# committed corpus afterwards. Exit status 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

targets_all="device_info_fuzz discovery_answer_fuzz program_list_fuzz network_reply_fuzz schedule_reply_fuzz
program_index_fuzz group_store_fuzz address_book_fuzz display_labels_fuzz program_import_fuzz sim_request_fuzz
watch_config_fuzz"
build="$root/build-fuzz"
seconds=""
brief=0
merge=0
targets=""

usage() {
    sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case "$1" in
    --seconds)
        [ $# -ge 2 ] || usage
        seconds=$2
        shift 2
        ;;
    --brief)
        seconds=${FUZZ_BRIEF_SECONDS:-5}
        brief=1
        shift
        ;;
    --merge)
        merge=1
        shift
        ;;
    --list)
        # shellcheck disable=SC2086
        printf '%s\n' $targets_all
        exit 0
        ;;
    -h | --help) usage ;;
    -*) usage ;;
    *)
        known=0
        for name in $targets_all; do
            [ "$name" = "$1" ] && known=1
        done
        if [ "$known" = 0 ]; then
            echo "fuzz.sh: no target $1 (--list names them)" >&2
            exit 2
        fi
        targets="$targets $1"
        shift
        ;;
    esac
done
[ -n "$seconds" ] || usage
case "$seconds" in
'' | *[!0-9]*) usage ;;
esac
[ -n "$targets" ] || targets=$targets_all

. scripts/deps.sh
# shellcheck disable=SC2086
install_packages $BUILD_PACKAGES $FUZZ_PACKAGES
compiler=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$compiler" ]; then
    echo "fuzz.sh: clang++ is missing (Debian: clang-14 libclang-rt-14-dev)" >&2
    exit 2
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" \
    -DLUMASLAB_FUZZ=ON -DLUMASLAB_BUILD_TESTS=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $targets

# Per target: the longest input and a dictionary. Datagrams are read up to 255 bytes.
set_options() {
    case "$1" in
    discovery_answer_fuzz) options=(-max_len=255 "-dict=$root/tests/fuzz/json.dict") ;;
    sim_request_fuzz) options=(-max_len=8192 "-dict=$root/tests/fuzz/http.dict") ;;
    *) options=(-max_len=8192 "-dict=$root/tests/fuzz/json.dict") ;;
    esac
    options+=(-rss_limit_mb=2048 -timeout=10)
}

# "name: value" of libFuzzer's closing lines.
final_figure() {
    sed -n "s/^stat::$1: *//p" "$2" | tail -n 1
}

work="$build/fuzz-work"
# A brief run starts from the committed corpus alone and keeps nothing but findings, so it takes the same
# time anywhere.
if [ "$brief" = 1 ]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/lumaslab-fuzz-brief.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi
failed=""
passed=0
found=0
printf '%-22s %8s %10s %8s %6s %6s %7s  %s\n' target seconds execs exec/s cov ft corpus result
for target in $targets; do
    dir="$work/$target"
    artifacts="$build/fuzz-work/$target/artifacts"
    mkdir -p "$dir/corpus" "$artifacts"
    log="$dir/last-run.log"
    set_options "$target"
    started=$(date +%s)
    if "$root/tests/netns-wrap" "$build/tests/fuzz/$target" "${options[@]}" -max_total_time="$seconds" \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$dir/corpus" "$root/tests/fuzz/corpus/$target" \
        >"$log" 2>&1; then
        result=ok
        passed=$((passed + 1))
    else
        result="FOUND: inputs in $artifacts"
        failed="$failed $target"
        found=$((found + 1))
    fi
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
    cov=$(echo "$done_line" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$done_line" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    corpus=$(echo "$done_line" | sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p')
    printf '%-22s %8s %10s %8s %6s %6s %7s  %s\n' "$target" "$(($(date +%s) - started))" \
        "$(final_figure number_of_executed_units "$log")" "$(final_figure average_exec_per_sec "$log")" \
        "${cov:--}" "${ft:--}" "${corpus:--}" "$result"
    if [ "$result" != ok ]; then
        if [ "$brief" = 1 ]; then
            cat "$log" >&2
        else
            echo "  log: $log" >&2
        fi
    fi
    if [ "$merge" = 1 ] && [ "$result" = ok ]; then
        "$root/tests/netns-wrap" "$build/tests/fuzz/$target" "${options[@]}" -merge=1 \
            "$root/tests/fuzz/corpus/$target" "$dir/corpus" >"$dir/merge.log" 2>&1
    fi
done
echo "fuzz: $passed passed, $found failed"
if [ -n "$failed" ]; then
    echo "fuzz.sh: findings in:$failed" >&2
    exit 1
fi
