#!/usr/bin/env bash
# What the saver costs on a real X server, against XScreenSaver's
# `interference` hack, a saver of the same kind, in the same run.
#
#   bench/sdl_cost.sh path/to/moiray [SECONDS] [SIZE...]
#
# For each SIZE (WIDTHxHEIGHT, default 1920x1080), under Xvfb at SIZEx24 with
# the default settings (an empty profile directory), it measures:
#   - the time from start to the first full-detail image on screen,
#   - after that image: CPU seconds per wall second of moiray and of the X
#     server over SECONDS (default 30), from /proc/PID/stat utime+stime,
#   - resident memory of moiray (VmRSS at the end, VmHWM the peak);
# then the same for interference (-root) on a fresh server, after 3 s of
# warming up, and the ratio of the two totals (program + X server), each
# against the targets of that size (see Targets), with the load average of
# the machine before and after. Needs scripts/deps.sh bench. The first image
# is watched for by bench_first_image beside moiray (built with the
# benchmarks), which reads two rows of the screen every 2 ms; without it,
# by ImageMagick's import, which takes a whole screen each time (about
# 0.1 s at 1920x1080, 0.5 s at 3840x2160: as coarse as that).
set -u

MOIRAY=${1:?usage: bench/sdl_cost.sh path/to/moiray [SECONDS] [SIZE...]}
SECONDS_MEASURED=${2:-30}
shift $(( $# < 2 ? $# : 2 ))
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1920x1080)
HACK=/usr/libexec/xscreensaver/interference
WATCH=$(dirname "$MOIRAY")/bench_first_image
[ -x "$MOIRAY" ] || { echo "sdl_cost: $MOIRAY is not an executable program" >&2; exit 1; }
[ -x "$HACK" ] || { echo "sdl_cost: $HACK is missing (scripts/deps.sh bench: xscreensaver-data-extra)" >&2; exit 1; }
for tool in Xvfb import convert compare; do
    command -v "$tool" >/dev/null || { echo "sdl_cost: $tool is missing (scripts/deps.sh bench)" >&2; exit 1; }
done
for size in "${SIZES[@]}"; do
    [[ "$size" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "sdl_cost: $size is not a size WIDTHxHEIGHT" >&2; exit 1; }
done

# Targets by size: first image (ms), moiray's CPU (% of one core), and the
# ratio of the totals; sizes not listed are held to those of 1920x1080.
targets_of() {
    case $1 in
    3840x2160) echo 1000 5 0.15 ;;
    *) echo 2000 10 0.20 ;;
    esac
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/moiray-cost.XXXXXX")
XVFB_PID=
PROGRAM_PID=
stop() { # stop PID: end a process of ours and reap it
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
die() { echo "sdl_cost: $*" >&2; exit 1; }

now_ms() { date +%s%3N; }
HZ=$(getconf CLK_TCK)
# CPU ticks (user + system) of a process so far.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# A field of /proc/PID/status in kB.
status_kb() { awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/status"; }

start_xvfb() {
    : >"$WORK/displayfd"
    Xvfb -displayfd 3 -screen 0 "${WIDTH}x${HEIGHT}x24" -br -nolisten tcp -noreset \
        3>"$WORK/displayfd" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local deadline=$(( $(now_ms) + 15000 ))
    until [ "$(wc -l <"$WORK/displayfd")" -ge 1 ]; do
        kill -0 "$XVFB_PID" 2>/dev/null || die "Xvfb did not start"
        [ "$(now_ms)" -lt "$deadline" ] || die "Xvfb did not report its display"
        sleep 0.05
    done
    export DISPLAY=":$(head -n 1 "$WORK/displayfd" | tr -dc 0-9)"
    unset WAYLAND_DISPLAY
}

# The image is at full detail once its last rows differ: the coarse passes
# draw strips of 16 and 8 identical rows, and the bottom strip is refined
# last. Compares the top and the bottom row of the last 8-row strip.
full_detail_import() {
    local top=$(( (HEIGHT - 1) / 8 * 8 )) bottom=$(( HEIGHT - 1 )) differing
    import -window root "$WORK/screen.png" 2>/dev/null || return 1
    convert "$WORK/screen.png" -crop "${WIDTH}x1+0+${top}" +repage "$WORK/top.png"
    convert "$WORK/screen.png" -crop "${WIDTH}x1+0+${bottom}" +repage "$WORK/bottom.png"
    differing=$(compare -metric AE "$WORK/top.png" "$WORK/bottom.png" null: 2>&1 | cut -d' ' -f1)
    [ "${differing%.*}" -gt $(( WIDTH / 100 )) ]
}

# measure PID: CPU of PID and of the X server over SECONDS_MEASURED from now.
# Sets PROGRAM_CPU and SERVER_CPU (per cent of one core).
measure() {
    local p0 x0 t0 p1 x1 t1
    p0=$(cpu_ticks "$1"); x0=$(cpu_ticks "$XVFB_PID"); t0=$(date +%s%N)
    sleep "$SECONDS_MEASURED"
    p1=$(cpu_ticks "$1"); x1=$(cpu_ticks "$XVFB_PID"); t1=$(date +%s%N)
    kill -0 "$1" 2>/dev/null || die "the program ended during the measurement"
    PROGRAM_CPU=$(awk -v d=$((p1 - p0)) -v w=$((t1 - t0)) -v hz="$HZ" 'BEGIN {printf "%.1f", 100 * d / hz / (w / 1e9)}')
    SERVER_CPU=$(awk -v d=$((x1 - x0)) -v w=$((t1 - t0)) -v hz="$HZ" 'BEGIN {printf "%.1f", 100 * d / hz / (w / 1e9)}')
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
verdict() { if [ "$1" = 1 ]; then echo ok; else echo OVER; fi; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }

# cost SIZE: both programs at one size, and the report of that size.
cost() {
    WIDTH=${1%x*} HEIGHT=${1#*x}
    local load_before first_image_ms taken started
    local moiray_cpu moiray_server moiray_rss moiray_hwm moiray_exit hack_cpu hack_server hack_rss hack_hwm
    local target_ms target_cpu target_ratio moiray_total hack_total ratio
    read -r target_ms target_cpu target_ratio <<<"$(targets_of "$1")"
    load_before=$(load)

    # ---- moiray --------------------------------------------------------------
    start_xvfb
    rm -rf "$WORK/windir"
    mkdir -p "$WORK/windir"
    started=$(now_ms)
    MOIRAY_WINDIR="$WORK/windir" "$MOIRAY" /s 2>"$WORK/moiray.err" &
    PROGRAM_PID=$!
    first_image_ms=
    if [ -x "$WATCH" ]; then
        first_image_ms=$("$WATCH" "$started" 20000)
        kill -0 "$PROGRAM_PID" 2>/dev/null || die "moiray ended: $(head -c 300 "$WORK/moiray.err")"
    else
        while [ $(( $(now_ms) - started )) -lt 20000 ]; do
            kill -0 "$PROGRAM_PID" 2>/dev/null || die "moiray ended: $(head -c 300 "$WORK/moiray.err")"
            taken=$(now_ms)
            if full_detail_import; then
                first_image_ms=$(( taken - started ))
                break
            fi
        done
    fi
    # An image whose rows are alike all the way down (a kind that varies only
    # across) never shows the change; by now it is drawn all the same.
    [ -n "$first_image_ms" ] || echo "sdl_cost: the full-detail image was not recognised within 20 s; measuring from now" >&2
    measure "$PROGRAM_PID"
    moiray_cpu=$PROGRAM_CPU moiray_server=$SERVER_CPU
    moiray_rss=$(status_kb "$PROGRAM_PID" VmRSS) moiray_hwm=$(status_kb "$PROGRAM_PID" VmHWM)
    kill -TERM "$PROGRAM_PID"
    wait "$PROGRAM_PID"
    moiray_exit=$?
    PROGRAM_PID=
    stop "$XVFB_PID"
    XVFB_PID=

    # ---- interference --------------------------------------------------------
    start_xvfb
    "$HACK" -root >/dev/null 2>"$WORK/hack.err" &
    PROGRAM_PID=$!
    sleep 3
    kill -0 "$PROGRAM_PID" 2>/dev/null || die "interference ended: $(head -c 300 "$WORK/hack.err")"
    measure "$PROGRAM_PID"
    hack_cpu=$PROGRAM_CPU hack_server=$SERVER_CPU
    hack_rss=$(status_kb "$PROGRAM_PID" VmRSS) hack_hwm=$(status_kb "$PROGRAM_PID" VmHWM)
    stop "$PROGRAM_PID"
    PROGRAM_PID=
    stop "$XVFB_PID"
    XVFB_PID=

    # ---- report --------------------------------------------------------------
    moiray_total=$(awk -v a="$moiray_cpu" -v b="$moiray_server" 'BEGIN {printf "%.1f", a + b}')
    hack_total=$(awk -v a="$hack_cpu" -v b="$hack_server" 'BEGIN {printf "%.1f", a + b}')
    ratio=$(awk -v a="$moiray_total" -v b="$hack_total" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')
    printf 'Xvfb %sx%sx24, default settings, %s s measured after the first full-detail image\n' "$WIDTH" "$HEIGHT" "$SECONDS_MEASURED"
    printf 'load average (1, 5, 15 min) before: %s, after: %s, on %s cores\n' "$load_before" "$(load)" "$(nproc)"
    printf '%-14s %8s %8s %8s %10s %10s\n' "" "CPU %" "X CPU %" "total %" "VmRSS MB" "VmHWM MB"
    printf '%-14s %8s %8s %8s %10s %10s\n' moiray "$moiray_cpu" "$moiray_server" "$moiray_total" \
        "$(mb "$moiray_rss")" "$(mb "$moiray_hwm")"
    printf '%-14s %8s %8s %8s %10s %10s\n' interference "$hack_cpu" "$hack_server" "$hack_total" \
        "$(mb "$hack_rss")" "$(mb "$hack_hwm")"
    if [ -n "$first_image_ms" ]; then
        printf 'first full-detail image after %d ms (target %d): %s\n' "$first_image_ms" "$target_ms" \
            "$(verdict "$([ "$first_image_ms" -le "$target_ms" ] && echo 1)")"
    else
        printf 'first full-detail image: not recognised\n'
    fi
    printf 'moiray CPU %s%% of one core (target %s): %s\n' "$moiray_cpu" "$target_cpu" \
        "$(verdict "$(awk -v a="$moiray_cpu" -v t="$target_cpu" 'BEGIN {print a <= t}')")"
    printf 'moiray peak resident memory %s MB (target 64): %s\n' "$(mb "$moiray_hwm")" \
        "$(verdict "$(awk -v k="$moiray_hwm" 'BEGIN {print k <= 65536}')")"
    printf 'moiray + X / interference + X = %s / %s = %s (target %s): %s\n' "$moiray_total" "$hack_total" "$ratio" \
        "$target_ratio" "$(verdict "$(awk -v r="$ratio" -v t="$target_ratio" 'BEGIN {print r <= t}')")"
    # the program ends by the signal after its clean-up: 128 + 15
    [ "$moiray_exit" -eq 143 ] || die "moiray ended with exit code $moiray_exit after SIGTERM, not by the signal"
}

for size in "${SIZES[@]}"; do
    cost "$size"
    [ "$size" = "${SIZES[${#SIZES[@]} - 1]}" ] || echo
done
