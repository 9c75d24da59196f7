#!/usr/bin/env bash
# What the saver costs on a real X server, against XScreenSaver's
# `interference` hack, a saver of the same kind, in the same run.
#
#   bench/sdl_cost.sh path/to/moiray [SECONDS] [SIZE...]
#
# For each SIZE (WIDTHxHEIGHT, default 1920x1080), under Xvfb at SIZEx24 with
# the default settings (an empty profile directory), and for each of the
# three ways the saver reaches the screen (true colour: MOIRAY_SDL_PRESENT=shm,
# as auto chooses under Xvfb; the palette in the colormap: =palette; in a
# host's window: -root, as XScreenSaver starts it), it measures:
#   - the time from start to the first full-detail image on screen,
#   - after that image: CPU seconds per wall second of moiray and of the X
#     server over SECONDS (default 30), from /proc/PID/stat utime+stime,
#   - resident memory of moiray (VmRSS at the end, VmHWM the peak);
# then the same for interference (-root) on a fresh server, after 3 s of
# warming up, and the ratio of the totals (program + X server) of each way
# to interference's, each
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
    PROGRAM_CPU=$(awk -v d=$((p1 - p0)) -v w=$((t1 - t0)) -v hz="$HZ" 'BEGIN {printf "%.2f", 100 * d / hz / (w / 1e9)}')
    SERVER_CPU=$(awk -v d=$((x1 - x0)) -v w=$((t1 - t0)) -v hz="$HZ" 'BEGIN {printf "%.2f", 100 * d / hz / (w / 1e9)}')
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
verdict() { if [ "$1" = 1 ]; then echo ok; else echo OVER; fi; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }

# The ways, as NAME|MOIRAY_SDL_PRESENT|ARGUMENTS.
WAYS=("true colour|shm|/s" "colormap|palette|/s" "host's window|auto|-root")

# run_moiray PRESENT ARGS...: moiray on a fresh server until it has run
# SECONDS_MEASURED after its first full-detail image; sets FIRST_IMAGE_MS
# (empty when not recognised), CPU, SERVER, RSS, HWM and EXIT.
run_moiray() {
    local present=$1 started taken
    shift
    start_xvfb
    rm -rf "$WORK/windir"
    mkdir -p "$WORK/windir"
    started=$(now_ms)
    MOIRAY_SDL_PRESENT=$present MOIRAY_DEBUG=present MOIRAY_WINDIR="$WORK/windir" "$MOIRAY" "$@" 2>"$WORK/moiray.err" &
    PROGRAM_PID=$!
    FIRST_IMAGE_MS=
    if [ -x "$WATCH" ]; then
        FIRST_IMAGE_MS=$("$WATCH" "$started" 20000)
        kill -0 "$PROGRAM_PID" 2>/dev/null || die "moiray ended: $(head -c 300 "$WORK/moiray.err")"
    else
        while [ $(( $(now_ms) - started )) -lt 20000 ]; do
            kill -0 "$PROGRAM_PID" 2>/dev/null || die "moiray ended: $(head -c 300 "$WORK/moiray.err")"
            taken=$(now_ms)
            if full_detail_import; then
                FIRST_IMAGE_MS=$(( taken - started ))
                break
            fi
        done
    fi
    # An image whose rows are alike all the way down (a kind that varies only
    # across) never shows the change; by now it is drawn all the same.
    [ -n "$FIRST_IMAGE_MS" ] || echo "sdl_cost: the full-detail image was not recognised within 20 s; measuring from now" >&2
    measure "$PROGRAM_PID"
    CPU=$PROGRAM_CPU SERVER=$SERVER_CPU
    RSS=$(status_kb "$PROGRAM_PID" VmRSS) HWM=$(status_kb "$PROGRAM_PID" VmHWM)
    kill -TERM "$PROGRAM_PID"
    wait "$PROGRAM_PID"
    EXIT=$?
    PROGRAM_PID=
    stop "$XVFB_PID"
    XVFB_PID=
    # the way it took, as it said
    WAY_TAKEN=$(sed -n 's/^moiray: presentation: [^:]*: //p' "$WORK/moiray.err" | head -n 1)
}

row() { printf '%-22s %8s %8s %8s %10s %10s\n' "$@"; }

# cost SIZE: moiray each way and interference at one size, and the report.
cost() {
    WIDTH=${1%x*} HEIGHT=${1#*x}
    local load_before target_ms target_cpu target_ratio hack_cpu hack_server hack_rss hack_hwm hack_total way
    local name present args total ratio
    local -a names=() cpus=() servers=() rsss=() hwms=() firsts=() takens=()
    read -r target_ms target_cpu target_ratio <<<"$(targets_of "$1")"
    load_before=$(load)

    for way in "${WAYS[@]}"; do
        IFS='|' read -r name present args <<<"$way"
        # shellcheck disable=SC2086 # the arguments are words
        run_moiray "$present" $args
        # SIGTERM ends it with 0, or by the signal itself
        [ "$EXIT" -eq 0 ] || [ "$EXIT" -eq 143 ] || die "moiray ($name) ended with exit code $EXIT after SIGTERM"
        names+=("$name") cpus+=("$CPU") servers+=("$SERVER") rsss+=("$RSS") hwms+=("$HWM")
        firsts+=("$FIRST_IMAGE_MS") takens+=("$WAY_TAKEN")
    done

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
    hack_total=$(awk -v a="$hack_cpu" -v b="$hack_server" 'BEGIN {printf "%.2f", a + b}')
    printf 'Xvfb %sx%sx24, default settings, %s s measured after the first full-detail image\n' "$WIDTH" "$HEIGHT" "$SECONDS_MEASURED"
    printf 'load average (1, 5, 15 min) before: %s, after: %s, on %s cores\n' "$load_before" "$(load)" "$(nproc)"
    row "" "CPU %" "X CPU %" "total %" "VmRSS MB" "VmHWM MB"
    for i in "${!names[@]}"; do
        total=$(awk -v a="${cpus[$i]}" -v b="${servers[$i]}" 'BEGIN {printf "%.2f", a + b}')
        row "moiray, ${names[$i]}" "${cpus[$i]}" "${servers[$i]}" "$total" "$(mb "${rsss[$i]}")" "$(mb "${hwms[$i]}")"
    done
    row interference "$hack_cpu" "$hack_server" "$hack_total" "$(mb "$hack_rss")" "$(mb "$hack_hwm")"
    for i in "${!names[@]}"; do
        echo "moiray, ${names[$i]} (${takens[$i]:-its way not said}):"
        if [ -n "${firsts[$i]}" ]; then
            printf '  first full-detail image after %d ms (target %d): %s\n' "${firsts[$i]}" "$target_ms" \
                "$(verdict "$([ "${firsts[$i]}" -le "$target_ms" ] && echo 1)")"
        else
            printf '  first full-detail image: not recognised\n'
        fi
        printf '  CPU %s%% of one core (target %s): %s\n' "${cpus[$i]}" "$target_cpu" \
            "$(verdict "$(awk -v a="${cpus[$i]}" -v t="$target_cpu" 'BEGIN {print a <= t}')")"
        printf '  peak resident memory %s MB (target 64): %s\n' "$(mb "${hwms[$i]}")" \
            "$(verdict "$(awk -v k="${hwms[$i]}" 'BEGIN {print k <= 65536}')")"
        total=$(awk -v a="${cpus[$i]}" -v b="${servers[$i]}" 'BEGIN {printf "%.2f", a + b}')
        ratio=$(awk -v a="$total" -v b="$hack_total" 'BEGIN {printf "%.3f", (b > 0) ? a / b : 0}')
        printf '  moiray + X / interference + X = %s / %s = %s (target %s): %s\n' "$total" "$hack_total" "$ratio" \
            "$target_ratio" "$(verdict "$(awk -v r="$ratio" -v t="$target_ratio" 'BEGIN {print r <= t}')")"
    done
}

for size in "${SIZES[@]}"; do
    cost "$size"
    [ "$size" = "${SIZES[${#SIZES[@]} - 1]}" ] || echo
done
