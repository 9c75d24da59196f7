# The input grab of a protected saver on the real screen: `moiray /s` holds
# the keyboard grab for its whole run, so another client's grab is refused
# while it runs; when another client holds the grab at the start, the saver
# says so once on stderr, keeps asking (every 100 ms) and gets it as soon as
# the other lets go, never ending without the password meanwhile. Clicks of
# every button, and a button held down, let go of neither grab: another
# client asking for them every 10 ms for 2 s after each gets neither; nor
# after it moved the input focus away from the saver and back.
. "$(dirname "$0")/common.bash"

command -v python3 >/dev/null || fail "python3 is not installed (scripts/deps.sh test)"
export MOIRAY_DPI=96
STORE="$(dirname "$MOIRAY")/x11_store_password"
[ -x "$STORE" ] || fail "$STORE is not built"

# grab_keyboard hold|probe: another X client asks for the keyboard grab on the
# root window and prints the server's answer (0 granted, 1 already grabbed);
# "hold" keeps it until it is killed.
cat >"$WORK/grab.py" <<'PY'
import ctypes, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(3)
print(x.XGrabKeyboard(display, x.XDefaultRootWindow(display), 1, 1, 1, 0), flush=True)
while sys.argv[1] == "hold":
    time.sleep(1)
PY
grab_keyboard() { python3 "$WORK/grab.py" "$1"; }
GRABBER=
trap '[ -n "$GRABBER" ] && kill -TERM "$GRABBER" 2>/dev/null; cleanup' EXIT

start_xvfb 640 480
mkdir -p "$WORK/windir"
MOIRAY_WINDIR="$WORK/windir" "$STORE" Secret7 || fail "the password could not be stored"

# 1. the saver holds the grab for its whole run
pointer_at 100 100
start_moiray /s
wait_drawing 5 4
[ "$(grab_keyboard probe)" = 1 ] || fail "another client got the keyboard grab while the protected saver runs"
grep -q grab "$WORK/moiray.err" && fail "the grab was refused: $(cat "$WORK/moiray.err")"
kill -TERM "$MOIRAY_PID"
wait_exit 5
ended_by TERM

# 2. another client holds the grab at the start
python3 "$WORK/grab.py" hold >"$WORK/holder.out" &
GRABBER=$!
deadline=$(($(now_ms) + 5000))
until [ -s "$WORK/holder.out" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "the other client did not start"
    sleep 0.05
done
[ "$(cat "$WORK/holder.out")" = 0 ] || fail "the other client did not get the grab"
pointer_at 100 100
start_moiray /s
wait_drawing 5 4
sleep 0.5
running || fail "moiray ended while another client held the grab"
[ "$(grep -c 'holds the keyboard or pointer grab' "$WORK/moiray.err")" = 1 ] ||
    fail "stderr does not say once that the grab is held elsewhere: $(cat "$WORK/moiray.err")"
kill -TERM "$GRABBER"
wait "$GRABBER" 2>/dev/null
GRABBER=
sleep 0.5
[ "$(grab_keyboard probe)" = 1 ] || fail "the saver did not take the grab once the other client let go"
[ "$(grep -c 'grab' "$WORK/moiray.err")" = 1 ] || fail "more said on stderr: $(cat "$WORK/moiray.err")"
# still locked: a key asks for the password, which ends it
xdotool key a
sleep 0.5
running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) on a key"; }
xdotool type --delay 30 secret7
xdotool key Return
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE after the password"

# 3. clicks: another client clicks each button (XTEST), then asks for the
# keyboard and the pointer grab every 10 ms for 2 s; it prints how many of
# its asks were granted (each granted grab is let go at once) and the first
# few. With "focus OTHER SAVER" it moves the input focus to the window
# OTHER and back to SAVER ten times instead, asking every 10 ms for 0.2 s
# after each move.
cat >"$WORK/probe.py" <<'PY'
import ctypes, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
x.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_int, ctypes.c_int,
                           ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
x.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(3)
root = x.XDefaultRootWindow(display)
granted = []
def ask(seconds, after):
    since = time.monotonic()
    while time.monotonic() - since < seconds:
        keyboard = x.XGrabKeyboard(display, root, 1, 1, 1, 0)
        pointer = x.XGrabPointer(display, root, 1, 0, 1, 1, 0, 0, 0)
        if keyboard == 0:
            x.XUngrabKeyboard(display, 0)
            granted.append("keyboard %.2f s after %s" % (time.monotonic() - since, after))
        if pointer == 0:
            x.XUngrabPointer(display, 0)
            granted.append("pointer %.2f s after %s" % (time.monotonic() - since, after))
        x.XSync(display, 0)
        time.sleep(0.01)
if sys.argv[1] == "focus":
    for i in range(20):
        x.XSetInputFocus(display, int(sys.argv[2 + i % 2]), 1, 0)  # RevertToPointerRoot
        x.XSync(display, 0)
        ask(0.2, "focus move %d" % i)
else:
    for button, held in [(b, 0.0) for b in range(1, 10)] + [(1, 0.3), (3, 0.3)]:
        xtst.XTestFakeButtonEvent(display, button, 1, 0)
        x.XSync(display, 0)
        time.sleep(held or 0.02)
        xtst.XTestFakeButtonEvent(display, button, 0, 0)
        x.XSync(display, 0)
        ask(2, "button %d" % button)
print(len(granted))
for line in granted[:5]:
    print(line)
PY
pointer_at 100 100
start_moiray /s
wait_drawing 5 4
python3 "$WORK/probe.py" clicks >"$WORK/probe.out" || fail "the clicking client did not run"
running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) on the clicks"; }
[ "$(head -n 1 "$WORK/probe.out")" = 0 ] ||
    fail "another client got a grab after clicks: $(head -n 1 "$WORK/probe.out") times, $(sed -n 2p "$WORK/probe.out"), ..."
grep -q grab "$WORK/moiray.err" && fail "the grab was refused: $(cat "$WORK/moiray.err")"

# 4. the input focus moved away and back by another client
saver=$(xdotool search --onlyvisible --pid "$MOIRAY_PID" | head -n 1)
other=$(xdotool search --class xlogo | head -n 1)
[ -n "$saver" ] && [ -n "$other" ] || fail "no saver window, or no other window to give the focus to"
python3 "$WORK/probe.py" focus "$other" "$saver" >"$WORK/probe.out" || fail "the focusing client did not run"
running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) on the focus moves"; }
[ "$(head -n 1 "$WORK/probe.out")" = 0 ] ||
    fail "another client got a grab after focus moves: $(head -n 1 "$WORK/probe.out") times, $(sed -n 2p "$WORK/probe.out"), ..."

# the clicks opened the prompt: the password ends the saver
xdotool key Escape
sleep 0.3
xdotool key a
sleep 0.5
xdotool type --delay 30 secret7
xdotool key Return
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE after the password"
