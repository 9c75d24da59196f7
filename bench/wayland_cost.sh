#!/usr/bin/env bash
# What the saver costs on a Wayland compositor, against the X11 true-colour
# way on Xvfb, in the same run.
#
#   bench/wayland_cost.sh path/to/moiray [SECONDS] [SIZE]
#
# At SIZE (WIDTHxHEIGHT, default 1920x1080), with the default settings:
#   1. sway, headless, with the pixman renderer and one output of SIZE, run
#      as tests/wayland runs it (a user id of its own): the time from start
#      to the first full-detail image on the output, then CPU seconds per
#      wall second of moiray and of sway over SECONDS (default 30);
#   2. Xvfb at SIZEx24 with MOIRAY_SDL_PRESENT=shm (true colour, the way the
#      X11 back end presents where the colormap is not used): the same, with
#      the X server in sway's place.
# Then the ratio of the totals (program + compositor or server), against
# the targets: at most 1.5, and the first image on Wayland within 0.5 s.
# Needs scripts/deps.sh test (sway, grim) and the tests' build (moiray's
# folder holds wayland_pointer and bench_first_image).
#
# The first image is at full detail once the top and the bottom row of the
# last 8-row strip differ (the coarse passes draw strips of 16 and 8 equal
# rows, the bottom one refined last): on sway read by grim from that strip
# alone, every few milliseconds.
set -u

MOIRAY=${1:?usage: bench/wayland_cost.sh path/to/moiray [SECONDS] [SIZE]}
SECONDS_MEASURED=${2:-30}
SIZE=${3:-1920x1080}
[[ "$SIZE" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "wayland_cost: $SIZE is not a size WIDTHxHEIGHT" >&2; exit 1; }
WIDTH=${SIZE%x*} HEIGHT=${SIZE#*x}
WATCH=$(dirname "$MOIRAY")/bench_first_image
[ -x "$WATCH" ] || { echo "wayland_cost: $WATCH is not built (MOIRAY_BENCH)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "wayland_cost: Xvfb is missing (scripts/deps.sh test)" >&2; exit 1; }

SWAY_OUTPUTS="output HEADLESS-1 resolution ${SIZE} position 0 0 background #203040 solid_color"
HEADLESS_OUTPUTS=1
LAYOUT_W=$WIDTH
LAYOUT_H=$HEIGHT
# sway under its user, the programs where it can read them, the pointer
. "$(dirname "$0")/../tests/wayland/common.bash" "$MOIRAY"
XVFB_PID=
trap 'kill -TERM "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; cleanup' EXIT

now_ms() { date +%s%3N; }
HZ=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# cpu_of PID START_TICKS START_NS: per cent of one core since then
cpu_of() {
    awk -v d=$(($(cpu_ticks "$1") - $2)) -v w=$(($(date +%s%N) - $3)) -v hz="$HZ" \
        'BEGIN {printf "%.1f", 100 * d / hz / (w / 1e9)}'
}
load() { cut -d' ' -f1-3 /proc/loadavg; }

# ---- sway ------------------------------------------------------------------
pointer at 10 10 $LAYOUT_W $LAYOUT_H
strip_top=$(((HEIGHT - 1) / 8 * 8))
strip_rows=$((HEIGHT - strip_top))
load_before=$(load)
started=$(now_ms)
start_moiray /s
wayland_first=
while [ $(($(now_ms) - started)) -lt 20000 ]; do
    running || fail "moiray ended at start"
    taken=$(now_ms)
    # the strip as plain pixels: its first and last rows compared
    differing=$(as_user grim -t ppm -g "0,${strip_top} ${WIDTH}x${strip_rows}" - 2>/dev/null | python3 -c '
import sys
data = sys.stdin.buffer.read()
parts = data.split(b"\n", 3)
width, height = map(int, parts[1].split())
pixels = parts[3]
row = width * 3
first, last = pixels[:row], pixels[(height - 1) * row:height * row]
print(sum(1 for i in range(0, row, 3) if first[i:i + 3] != last[i:i + 3]))')
    if [ "${differing:-0}" -gt $((WIDTH / 100)) ]; then
        wayland_first=$((taken - started))
        break
    fi
done
[ -n "$wayland_first" ] || echo "wayland_cost: no full-detail image recognised on sway within 20 s" >&2
p0=$(cpu_ticks "$MOIRAY_PID") s0=$(cpu_ticks "$SWAY_PID") t0=$(date +%s%N)
sleep "$SECONDS_MEASURED"
running || fail "moiray ended during the measurement"
wayland_moiray=$(cpu_of "$MOIRAY_PID" "$p0" "$t0")
wayland_sway=$(cpu_of "$SWAY_PID" "$s0" "$t0")
wayland_hwm=$(awk '$1 == "VmHWM:" {print $2}' "/proc/$MOIRAY_PID/status")
kill -TERM "$MOIRAY_PID"
wait "$MOIRAY_PID" 2>/dev/null
MOIRAY_PID=

# ---- Xvfb, true colour -----------------------------------------------------------
Xvfb -displayfd 3 -screen 0 "${SIZE}x24" -br -nolisten tcp -noreset 3>"$WORK/displayfd" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 300); do [ -s "$WORK/displayfd" ] && break; sleep 0.05; done
[ -s "$WORK/displayfd" ] || fail "Xvfb did not start"
mkdir -p "$WORK/xwindir"
started=$(now_ms)
env -u WAYLAND_DISPLAY DISPLAY=":$(head -n 1 "$WORK/displayfd")" MOIRAY_SDL_PRESENT=shm MOIRAY_WINDIR="$WORK/xwindir" \
    "$MOIRAY" /s 2>"$WORK/x11.err" &
X11_PID=$!
x11_first=$(DISPLAY=":$(head -n 1 "$WORK/displayfd")" "$WATCH" "$started" 20000)
p0=$(cpu_ticks "$X11_PID") s0=$(cpu_ticks "$XVFB_PID") t0=$(date +%s%N)
sleep "$SECONDS_MEASURED"
kill -0 "$X11_PID" 2>/dev/null || fail "moiray ended on Xvfb: $(head -c 300 "$WORK/x11.err")"
x11_moiray=$(cpu_of "$X11_PID" "$p0" "$t0")
x11_server=$(cpu_of "$XVFB_PID" "$s0" "$t0")
kill -TERM "$X11_PID"
wait "$X11_PID" 2>/dev/null

# ---- report ------------------------------------------------------------------
wayland_total=$(awk -v a="$wayland_moiray" -v b="$wayland_sway" 'BEGIN {printf "%.1f", a + b}')
x11_total=$(awk -v a="$x11_moiray" -v b="$x11_server" 'BEGIN {printf "%.1f", a + b}')
ratio=$(awk -v a="$wayland_total" -v b="$x11_total" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')
verdict() { if [ "$1" = 1 ]; then echo ok; else echo OVER; fi; }
printf '%s, default settings, %s s measured after the first full-detail image\n' "$SIZE" "$SECONDS_MEASURED"
printf 'load average (1, 5, 15 min) before: %s, after: %s, on %s cores\n' "$load_before" "$(load)" "$(nproc)"
printf '%-28s %8s %14s %8s %12s\n' "" "CPU %" "server CPU %" "total %" "first image"
printf '%-28s %8s %14s %8s %9s ms\n' "moiray + sway (pixman)" "$wayland_moiray" "$wayland_sway" "$wayland_total" \
    "${wayland_first:--}"
printf '%-28s %8s %14s %8s %9s ms\n' "moiray + Xvfb (true colour)" "$x11_moiray" "$x11_server" "$x11_total" \
    "${x11_first:--}"
printf 'moiray peak resident memory on sway: %s MB\n' "$(awk -v k="$wayland_hwm" 'BEGIN {printf "%.1f", k / 1024}')"
printf 'first full-detail image on sway after %s ms (target 500): %s\n' "${wayland_first:--}" \
    "$(verdict "$([ -n "$wayland_first" ] && [ "$wayland_first" -le 500 ] && echo 1)")"
printf 'moiray + sway / moiray + Xvfb = %s / %s = %s (target 1.5): %s\n' "$wayland_total" "$x11_total" "$ratio" \
    "$(verdict "$(awk -v r="$ratio" 'BEGIN {print r <= 1.5}')")"
