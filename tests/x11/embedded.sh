# Moiray in a window a host hands over, as screen-saver daemons and lockers
# start it: XSCREENSAVER_WINDOW and no arguments fills that window with
# moving colours, opens no window of its own, ignores keys and the mouse even
# with the lock on (the host locks), follows the window's size, and ends on
# SIGTERM at once (by the signal, after the clean-up). Two copies run side
# by side (a host starts one per monitor). A window the host destroys under
# it (as xsecurelock's unlock and xscreensaver-settings' Cancel do), or whose
# host ends, ends the run quietly: exit code 0, nothing on stderr. -root
# draws on the root window. A Wayland-style token, an id of no window and an
# InputOnly window are refused with exit code 1 and a message.
. "$(dirname "$0")/common.bash"

STORE="$(dirname "$MOIRAY")/x11_store_password"
OTHER_PID=
trap '[ -n "$OTHER_PID" ] && kill -KILL "$OTHER_PID" 2>/dev/null; cleanup' EXIT

# region_colours GEOMETRY: the colours of a part of the screen now.
region_colours() {
    screenshot "$WORK/region.png"
    colours "$WORK/region.png" "$1"
}

# wait_region SECONDS GEOMETRY MIN: that part shows at least MIN colours.
wait_region() {
    local deadline=$(( $(now_ms) + $1 * 1000 ))
    until [ "$(region_colours "$2")" -ge "$3" ]; do
        running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) before it drew in $2"; }
        [ "$(now_ms)" -lt "$deadline" ] || fail "$2 shows $(region_colours "$2") colours $1 s after the start${DEPTH_NOW:+ (MOIRAY_DEPTH=$DEPTH_NOW)}"
        sleep 0.05
    done
}

# --help and --version answer without a display, before anything starts
help=$(env -u DISPLAY "$MOIRAY" --help) || fail "moiray --help did not end with 0"
for word in /s /c -root -window-id XSCREENSAVER_WINDOW MOIRAY_WINDIR control.ini "Exit codes"; do
    grep -qF -- "$word" <<<"$help" || fail "moiray --help does not mention $word"
done
version=$(env -u DISPLAY "$MOIRAY" --version) || fail "moiray --version did not end with 0"
[[ "$version" =~ ^moiray\ [0-9]+\.[0-9]+ ]] || fail "moiray --version printed \"$version\""
render_version=$("$(dirname "$MOIRAY")/moiray-render" --version)
[ "${render_version#moiray-render }" = "${version#moiray }" ] ||
    fail "the two programs give different versions: $version, $render_version"

start_xvfb 640 480
mkdir -p "$WORK/windir"
# the lock on, with a password: in a host's window it is the host's to lock
MOIRAY_WINDIR="$WORK/windir" "$STORE" "Secret7" || fail "could not store the password"
grep -qx "PWProtected=1" "$WORK/windir/control.ini" || fail "the lock is not on in control.ini"
# A smooth, dark image may show as one or two colours in a small window for
# as long as it lasts: a new image every second, and the Ramp effect, whose
# colours come up at once (a busy machine showed 6 colours for 5 s).
sed -i '/^\[Screen Saver.Moiray\]/a Delay=1\nEffect=0' "$WORK/windir/control.ini"
grep -qx "Effect=0" "$WORK/windir/control.ini" || fail "the settings were not written: $(cat "$WORK/windir/control.ini")"

# -- one window, handed over with no arguments
host_window 20 20 300 200
FIRST_WINDOW=$WINDOW_ID
pointer_at 600 460 # the bottom-right corner: the corner rule is the desktop's, not a host's
XSCREENSAVER_WINDOW=$FIRST_WINDOW start_moiray
wait_region 10 300x200+20+20 8 # an image may use a narrow band of its colours at first
# nothing outside the window: the rest of the screen stays black
[ "$(region_colours 300x240+330+230)" -eq 1 ] || fail "moiray drew outside the window it was handed"
xdotool search --pid "$MOIRAY_PID" >/dev/null 2>&1 && fail "moiray made a window of its own in a host's window"
convert "$WORK/region.png" -crop 300x200+20+20 +repage "$WORK/before.png"
# a key, movement and a click: the host decides, so nothing happens
xdotool key a
xdotool mousemove 100 100 mousemove 400 300 click 1
sleep 0.5
running || fail "moiray ended on input in a host's window"
xdotool search --onlyvisible --pid "$MOIRAY_PID" >/dev/null 2>&1 && fail "moiray opened a window on input"
screenshot "$WORK/after.png"
convert "$WORK/after.png" -crop 300x200+20+20 +repage "$WORK/after-window.png"
differing=$(compare -metric AE "$WORK/before.png" "$WORK/after-window.png" null: 2>&1 | cut -d' ' -f1)
[ "${differing%.*}" -ge 6000 ] || fail "only $differing pixels of the window changed: the colours do not move"
# a prompt or a blank would stay; a new image (one a second here) may show
# few colours for a moment as it starts
covers=1
for _ in $(seq 30); do
    [ "$(colours "$WORK/after.png" 640x480+0+0)" -ge 8 ] && covers= && break
    sleep 0.1
    screenshot "$WORK/after.png"
done
[ -z "$covers" ] || fail "a prompt or a blank covers the window"

# -- the window grows: the next image fills the new size
xdotool windowsize "$FIRST_WINDOW" 500 400
wait_region 10 100x100+420+320 8

# -- a second copy in a second window beside the first, the same profile
host_window 0 430 640 50
SECOND_WINDOW=$WINDOW_ID
OTHER_PID=$MOIRAY_PID
XSCREENSAVER_WINDOW=$SECOND_WINDOW start_moiray
wait_region 10 640x50+0+430 8
kill -0 "$OTHER_PID" 2>/dev/null || fail "the first copy ended when the second started"

# -- SIGTERM ends both, each at once, by the signal
for pid in "$MOIRAY_PID" "$OTHER_PID"; do
    MOIRAY_PID=$pid
    kill -TERM "$MOIRAY_PID"
    wait_exit 5
    ended_by TERM
    [ "$EXIT_AFTER_MS" -lt 500 ] || fail "moiray took $EXIT_AFTER_MS ms to end after SIGTERM"
    echo "ended $EXIT_AFTER_MS ms after SIGTERM (polled every 20 ms)"
done
OTHER_PID=
sleep 0.2
[ "$(region_colours 500x400+20+20)" -eq 1 ] || fail "the window still shows the image after moiray ended"

# -- the host's window destroyed under it, by another client (the host stays)
# and with its host's end: the run ends at once, quietly, with 0
cat >"$WORK/destroy.py" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(3)
x.XDestroyWindow(display, int(sys.argv[1], 16))
x.XSync(display, 0)
PY
# A smooth, dark image may show as one or two colours in a small window
# for as long as it lasts: a new image every second, and the Ramp effect,
# whose colours come up at once.
printf '[Screen Saver.Moiray]\nDelay=1\nEffect=0\n' >"$WORK/windir/control.ini"
for how in destroyed "host ended"; do
    for mode in 8 24; do
        host_window 60 60 320 240
        MOIRAY_DEPTH=$mode XSCREENSAVER_WINDOW=$WINDOW_ID start_moiray
        wait_region 10 320x240+60+60 4
        if [ "$how" = destroyed ]; then
            python3 "$WORK/destroy.py" "$WINDOW_ID" || fail "the host's window could not be destroyed"
        else
            kill -TERM "${HOST_PIDS[-1]}"
        fi
        wait_exit 2
        [ "$EXIT_CODE" -eq 0 ] || fail "the host's window $how (MOIRAY_DEPTH=$mode): exit code $EXIT_CODE, not 0"
        [ -s "$WORK/moiray.err" ] && fail "the host's window $how (MOIRAY_DEPTH=$mode): stderr says $(head -n 3 "$WORK/moiray.err")"
    done
done

# -- the other display modes in a host's window (the same settings: at 16
# colours a smooth image may be all black for as long as it lasts)
host_window 40 40 200 150
for mode in 4:2 24:2; do
    depth=${mode%:*}
    MOIRAY_DEPTH=$depth XSCREENSAVER_WINDOW=$WINDOW_ID start_moiray
    DEPTH_NOW=$depth
    wait_region 10 200x150+40+40 "${mode#*:}"
    kill -TERM "$MOIRAY_PID"
    wait_exit 5
    ended_by TERM "MOIRAY_DEPTH=$depth"
done

# -- -root draws on the root window (no window handed over)
for p in "${HOST_PIDS[@]}"; do kill -TERM "$p" 2>/dev/null; done
HOST_PIDS=()
start_moiray -root
wait_region 10 640x480+0+0 8
kill -TERM "$MOIRAY_PID"
wait_exit 5
ended_by TERM "moiray -root"
expect_blank

# -- refused: not a window id, no such window, a window nothing can be drawn in
host_window 0 0 640 480 input-only
INPUT_ONLY=$WINDOW_ID
XSCREENSAVER_WINDOW=$INPUT_ONLY start_moiray
wait_exit 5
[ "$EXIT_CODE" -eq 1 ] || fail "an InputOnly window: exit code $EXIT_CODE, not 1"
grep -q "^moiray: .*$INPUT_ONLY.*InputOnly" "$WORK/moiray.err" || fail "an InputOnly window: no clear message ($(cat "$WORK/moiray.err"))"
grep -q "X Error" "$WORK/moiray.err" && fail "an InputOnly window: an X error ($(cat "$WORK/moiray.err"))"
for value in wayland-1 0x7fffff1; do
    XSCREENSAVER_WINDOW=$value start_moiray
    wait_exit 5
    [ "$EXIT_CODE" -eq 1 ] || fail "XSCREENSAVER_WINDOW=$value: exit code $EXIT_CODE, not 1"
    grep -q "moiray: .*$value\|moiray: .*no window" "$WORK/moiray.err" ||
        fail "XSCREENSAVER_WINDOW=$value: no clear message ($(cat "$WORK/moiray.err"))"
done
expect_blank
