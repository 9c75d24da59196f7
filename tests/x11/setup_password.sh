# A password set with the keyboard alone in `moiray /c`: Alt+P switches
# protection on, Alt+S opens the change-password dialog inside the setup
# window, the password typed twice is stored, Enter (the focus is back on
# OK) writes the flag. `moiray /s` then asks for that password before it
# ends.
. "$(dirname "$0")/common.bash"

export MOIRAY_DPI=96
start_xvfb 640 480
PROFILE="$WORK/windir/control.ini"

pointer_at 3 3
start_moiray /c
wait_window 5
window=$(xdotool search --onlyvisible --pid "$MOIRAY_PID" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# keys go to the window under the pointer (there is no window manager)
pointer_at $((X + WIDTH / 2)) $((Y + HEIGHT - 5))
sleep 0.5

# the window's look now, to see the change-password dialog come and go
snap() {
    screenshot "$WORK/screen.png"
    convert "$WORK/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}
# wait_change FILE SECONDS: the window looks different from FILE.
wait_change() {
    local deadline=$(($(now_ms) + $2 * 1000))
    while :; do
        snap "$WORK/now.png"
        [ "$(compare -metric AE "$1" "$WORK/now.png" null: 2>&1)" != 0 ] && return 0
        running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) while the dialog was to change"; }
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

snap "$WORK/closed.png"
xdotool key alt+p
wait_change "$WORK/closed.png" 5 || fail "Alt+P did not check \"Password Protected\""
snap "$WORK/protected.png"
xdotool key alt+s
wait_change "$WORK/protected.png" 5 || fail "Alt+S did not open the change-password dialog"
sleep 0.3
xdotool type --delay 30 secret
xdotool key Tab
xdotool type --delay 30 secret
xdotool key Return
sleep 0.5
running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) with the change-password dialog"; }
grep -q '^Password=.' "$PROFILE" 2>/dev/null || fail "no password was stored: $(cat "$PROFILE" 2>/dev/null)"
xdotool key Return
wait_exit 5
[ "$EXIT_CODE" -eq 1 ] || fail "moiray /c ended with exit code $EXIT_CODE after Enter"
grep -qx 'PWProtected=1' "$PROFILE" || fail "protection was not written: $(cat "$PROFILE")"

# The saver asks for the password: a key does not end it, the password does.
pointer_at 100 100
start_moiray /s
wait_drawing 5 4
xdotool key a
sleep 1
running || { wait "$MOIRAY_PID"; fail "the protected saver ended (exit code $?) on a key"; }
xdotool type --delay 30 secret
xdotool key Return
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray /s ended with exit code $EXIT_CODE after the password"
