# The input grab of a protected saver on the real screen: `moiray /s` holds
# the keyboard grab for its whole run, so another client's grab is refused
# while it runs; when another client holds the grab at the start, the saver
# says so once on stderr, keeps asking (every 100 ms) and gets it as soon as
# the other lets go, never ending without the password meanwhile.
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
