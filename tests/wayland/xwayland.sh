# Xwayland is no lock: an X grab there holds only the X programs. With
# protection on and a password stored, `moiray /s` on an Xwayland DISPLAY
# (the X11 back end asked for, or no WAYLAND_DISPLAY to choose the
# compositor's own) refuses with exit code 1 and one line naming the reason;
# unprotected it runs there as on any X server.
SWAY_OUTPUTS="output HEADLESS-1 resolution 640x480 position 0 0 background #203040 solid_color"
HEADLESS_OUTPUTS=1
LAYOUT_W=640
LAYOUT_H=480
. "$(dirname "$0")/common.bash"
command -v Xwayland >/dev/null || fail "Xwayland is not installed (scripts/deps.sh test)"

# an Xwayland of the test's own on the compositor (-ac: any program of the
# test may connect; it listens on no TCP port)
(exec_as_user Xwayland -displayfd 3 -noreset -ac 3>"$WORK/displayfd" >"$WORK/xwayland.log" 2>&1) &
XWAYLAND_PID=$!
for _ in $(seq 100); do [ -s "$WORK/displayfd" ] && break; sleep 0.05; done
[ -s "$WORK/displayfd" ] || fail "Xwayland did not start: $(cat "$WORK/xwayland.log")"
XDISPLAY=":$(head -n 1 "$WORK/displayfd")"
trap 'kill -TERM "$XWAYLAND_PID" 2>/dev/null; wait "$XWAYLAND_PID" 2>/dev/null; cleanup' EXIT

start_moiray_x11() {
    (exec_as_user env DISPLAY="$XDISPLAY" "$@" "$WORK/bin/moiray" /s >"$WORK/moiray.out" 2>"$WORK/moiray.err") &
    MOIRAY_PID=$!
}
# unprotected: no refusal (the pointer's arrival in Xwayland's window may
# end it at once, as movement does)
start_moiray_x11 env MOIRAY_BACKEND=x11
sleep 2
if running; then
    kill -KILL "$MOIRAY_PID"
    wait "$MOIRAY_PID" 2>/dev/null
    MOIRAY_PID=
else
    wait_exit 1
    [ "$EXIT_CODE" -eq 0 ] || fail "an unprotected saver on Xwayland ended with exit code $EXIT_CODE"
fi
grep -q 'Xwayland' "$WORK/moiray.err" && fail "an unprotected saver was refused: $(cat "$WORK/moiray.err")"

# protected: it refuses, either way it comes to Xwayland
as_user "$WORK/bin/x11_store_password" Secret7 || fail "the password could not be stored"
for way in "env MOIRAY_BACKEND=x11" "env -u WAYLAND_DISPLAY"; do
    # shellcheck disable=SC2086
    start_moiray_x11 $way
    wait_exit 5
    [ "$EXIT_CODE" -eq 1 ] || fail "a protected saver on Xwayland ($way) ended with exit code $EXIT_CODE, not 1"
    grep -q 'Xwayland' "$WORK/moiray.err" || fail "no word of Xwayland ($way)"
    [ "$(wc -l <"$WORK/moiray.err")" -eq 1 ] || fail "more than one line on stderr ($way)"
done
echo "PASS"
