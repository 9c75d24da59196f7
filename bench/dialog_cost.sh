#!/usr/bin/env bash
# What an open dialog costs on a real X server: a small dialog with the
# caret blinking in its edit box (build/bench_dialog_idle), in an ordinary
# window of the SDL back end under Xvfb at 1920x1080x24.
#
#   bench/dialog_cost.sh path/to/bench_dialog_idle [SECONDS]
#
# After 1 s of settling it measures the CPU seconds per wall second of the
# program and of the X server over SECONDS (default 8), from
# /proc/PID/stat utime+stime, and holds the program's share against the
# target: under 1% of one core. An edit box's caret blinks for 10 s after
# the last input and then stands still, so the default window lies within
# the blinking. Needs scripts/deps.sh test.
set -u

PROGRAM=${1:?usage: bench/dialog_cost.sh path/to/bench_dialog_idle [SECONDS]}
MEASURED=${2:-8}
[ -x "$PROGRAM" ] || { echo "dialog_cost: $PROGRAM is not an executable program" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "dialog_cost: Xvfb is missing (scripts/deps.sh test)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/moiray-dialog-cost.XXXXXX")
XVFB_PID=
PROGRAM_PID=
stop() {
    if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
        kill -TERM "$1" 2>/dev/null
        wait "$1" 2>/dev/null
    fi
}
cleanup() {
    stop "$PROGRAM_PID"
    stop "$XVFB_PID"
    rm -rf "$WORK"
}
trap cleanup EXIT
die() { echo "dialog_cost: $*" >&2; exit 1; }
HZ=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
percent() { awk -v d="$1" -v w="$2" -v hz="$HZ" 'BEGIN {printf "%.2f", 100 * d / hz / (w / 1e9)}'; }

: >"$WORK/displayfd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -br -nolisten tcp -noreset 3>"$WORK/displayfd" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 300); do
    [ "$(wc -l <"$WORK/displayfd")" -ge 1 ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || die "Xvfb did not start"
    sleep 0.05
done
export DISPLAY=":$(head -n 1 "$WORK/displayfd" | tr -dc 0-9)"
unset WAYLAND_DISPLAY

MOIRAY_DPI=96 "$PROGRAM" $((MEASURED + 5)) 2>"$WORK/program.err" &
PROGRAM_PID=$!
sleep 1
kill -0 "$PROGRAM_PID" 2>/dev/null || die "the program ended: $(head -c 300 "$WORK/program.err")"
p0=$(cpu_ticks "$PROGRAM_PID"); x0=$(cpu_ticks "$XVFB_PID"); t0=$(date +%s%N)
sleep "$MEASURED"
p1=$(cpu_ticks "$PROGRAM_PID"); x1=$(cpu_ticks "$XVFB_PID"); t1=$(date +%s%N)
kill -0 "$PROGRAM_PID" 2>/dev/null || die "the program ended during the measurement"
program=$(percent $((p1 - p0)) $((t1 - t0)))
server=$(percent $((x1 - x0)) $((t1 - t0)))
printf 'an open dialog with a blinking caret, Xvfb 1920x1080x24, %s s measured after 1 s\n' "$MEASURED"
printf 'program %s%% of one core, X server %s%%\n' "$program" "$server"
if awk -v a="$program" 'BEGIN {exit !(a < 1)}'; then verdict=ok; else verdict=OVER; fi
printf 'program under 1%% of one core: %s\n' "$verdict"
