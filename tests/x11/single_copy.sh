# One saver at a time, and only savers count: with the setup dialog open
# (`moiray /c`, the same control.ini), a protected `moiray /s` starts all
# the same, draws and stays locked on a key, as a screen locker (xss-lock,
# xautolock) needs it to. A second `moiray /s` then ends at once with exit
# code 0 and a line on stderr saying another saver runs, before it opens a
# window of its own (one that came and went would take the keyboard focus
# from the first saver's open prompt); the first goes on, its prompt takes
# the password, and the setup dialog is still open.
. "$(dirname "$0")/common.bash"

export MOIRAY_DPI=96
STORE="$(dirname "$MOIRAY")/x11_store_password"
[ -x "$STORE" ] || fail "$STORE is not built"
SETUP_PID=
end_setup() {
    if [ -n "$SETUP_PID" ] && kill -0 "$SETUP_PID" 2>/dev/null; then
        kill -KILL "$SETUP_PID" 2>/dev/null
        wait "$SETUP_PID" 2>/dev/null
    fi
    cleanup
}
trap end_setup EXIT

start_xvfb 640 480
mkdir -p "$WORK/windir"
MOIRAY_WINDIR="$WORK/windir" "$STORE" Secret7 || fail "the password could not be stored"
# a new image every second, and the Ramp effect, whose colours come up at
# once (a smooth, dark image may show few colours for as long as it lasts)
sed -i '/^\[Screen Saver.Moiray\]/a Delay=1\nEffect=0' "$WORK/windir/control.ini"
grep -qx "Effect=0" "$WORK/windir/control.ini" || fail "the settings were not written: $(cat "$WORK/windir/control.ini")"

# the setup dialog, open for the whole test
pointer_at 3 3
start_moiray /c
wait_window 5
SETUP_PID=$MOIRAY_PID
mv "$WORK/moiray.err" "$WORK/setup.err"

# a protected saver starts beside it and locks
pointer_at 100 100
start_moiray /s
# its own window, and the saver's many colours over the whole screen (the
# setup dialog shows a handful)
wait_window 5
wait_drawing 10 4 32
xdotool key a
sleep 0.5
running || { wait "$MOIRAY_PID"; fail "the protected saver ended (exit code $?) on a key"; }

# a second saver ends at once with 0, and says so
started=$(now_ms)
MOIRAY_WINDIR="$WORK/windir" timeout 10 "$MOIRAY" /s >"$WORK/second.out" 2>"$WORK/second.err"
code=$?
took=$(($(now_ms) - started))
[ "$code" -eq 0 ] || fail "the second saver ended with exit code $code: $(cat "$WORK/second.err")"
[ "$took" -lt 5000 ] || fail "the second saver took $took ms to end"
[ "$(wc -l <"$WORK/second.err")" -eq 1 ] && grep -q "another saver is running for $WORK/windir" "$WORK/second.err" ||
    fail "the second saver's stderr does not say why it ended: $(cat "$WORK/second.err")"
running || fail "the first saver ended when the second started"
kill -0 "$SETUP_PID" 2>/dev/null || fail "the setup dialog ended"

[ -n "${MOIRAY_X11_KEEP:-}" ] && screenshot "$MOIRAY_X11_KEEP/single-copy-after-second.png"
# the first ends on its password (the prompt the key opened is still up)
xdotool type --delay 30 Secret7
xdotool key Return
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "the saver ended with exit code $EXIT_CODE after the right password"
kill -0 "$SETUP_PID" 2>/dev/null || fail "the setup dialog ended with the saver"
[ -s "$WORK/setup.err" ] && fail "the setup dialog said: $(cat "$WORK/setup.err")"
echo "second saver ended after $took ms with: $(cat "$WORK/second.err")"
exit 0
