#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz/) and runs each for a bounded
# time, one after another. Exits 1 when any target finds something: a crash,
# a broken check of its own, a leak, an input that takes more than
# FUZZ_TIMEOUT seconds, or more memory than the limits below.
#   scripts/fuzz.sh [SECONDS [TARGET...]]
# SECONDS (default 60) is shared out among the targets run (all of them
# unless named). With MOIRAY_FUZZ_WORKERS=N each target runs in N processes
# at once (libFuzzer's -fork=N), for the long runs on a machine of many cores.
# The seeds of fuzz/corpus/<target>/ are only read; what the runs add is
# kept in build-fuzz/corpus/<target>/, and findings go to
# build-fuzz/findings/<target>/; the output names each finding with its
# bytes (base64 and as text) and the line that replays it, so that a CI
# log alone is enough to replay it.
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(profile presets password saver_command_line render_command_line render_rows)
workers=${MOIRAY_FUZZ_WORKERS:-1}
timeout=${FUZZ_TIMEOUT:-30}
build=build-fuzz

# The longest input worth trying, per target: a control.ini, a list of
# SAVED_ lines, 20 bytes and a stored value, a command line and its keys,
# moiray-render's arguments, an image's parameters.
declare -A max_len=([profile]=4096 [presets]=2048 [password]=600 [saver_command_line]=64
                    [render_command_line]=512 [render_rows]=256)

command -v clang++-14 >/dev/null || { echo "fuzz: clang-14 is missing (scripts/deps.sh test)" >&2; exit 1; }
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOIRAY_FUZZ=ON \
    -DMOIRAY_TESTS=OFF -DMOIRAY_BENCH=OFF -DMOIRAY_SDL=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

each=$((total / ${#targets[@]}))
[ "$each" -ge 5 ] || each=5
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
status=0
for t in "${targets[@]}"; do
    corpus=$build/corpus/$t findings=$build/findings/$t
    rm -rf "$findings" # the findings of an earlier run (its log says what they were)
    mkdir -p "$corpus" "$findings"
    log=$build/findings/$t.log
    echo "== fuzz_$t for ${each} s ($workers process(es))"
    # -malloc_limit_mb: one allocation above it is a finding, whatever the
    # process holds in all (-rss_limit_mb, with AddressSanitizer's own)
    args=(-max_total_time="$each" -timeout="$timeout" -max_len="${max_len[$t]}" -rss_limit_mb=2048
          -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix="$PWD/$findings/")
    [ "$workers" -le 1 ] || args+=(-fork="$workers")
    if "$build/fuzz/fuzz_$t" "${args[@]}" "$corpus" "fuzz/corpus/$t" >"$log" 2>&1; then
        # the last line of progress: the inputs run, the corpus, the time
        grep -aE "^#[0-9]+" "$log" | tail -1 || true
    else
        status=1
        echo "fuzz_$t FOUND SOMETHING (the log: $log):"
        grep -aE "fuzz check failed|ERROR:|SUMMARY:" "$log" | head -5 || true
        # the input itself, so that the CI log alone replays it: base64, and
        # the bytes as text (the command-line targets read one word a line)
        for f in "$findings"/*; do
            [ -f "$f" ] || continue
            echo "  finding $(basename "$f"), $(wc -c <"$f") bytes:"
            echo "    base64: $(base64 -w0 "$f")"
            echo "    as text:"
            head -c 1024 "$f" | cat -v | sed 's/^/      | /'
            echo
            echo "  replay: $build/fuzz/fuzz_$t $f"
            echo "  or, from the log: echo '$(base64 -w0 "$f")' | base64 -d >finding && $build/fuzz/fuzz_$t finding"
        done
    fi
done
exit $status
