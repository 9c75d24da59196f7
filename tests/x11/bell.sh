# The display's bell: in `moiray /c`, Alt+Z names no control of the setup
# dialog, and the dialog rings the X server's bell (XBell, seen by
# x11_bell_watch as an XkbBellNotify); opening it and moving about with Tab
# rings nothing.
. "$(dirname "$0")/common.bash"

export MOIRAY_DPI=96
start_xvfb 640 480
start_bell_watch 60

pointer_at 3 3
start_moiray /c
wait_window 5
window=$(xdotool search --onlyvisible --pid "$MOIRAY_PID" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
pointer_at $((X + WIDTH / 2)) $((Y + HEIGHT - 5))
sleep 0.5
xdotool key Tab Tab
sleep 0.5
[ "$(bells)" -eq 0 ] || fail "the bell rang $(bells) times with nothing refused"
xdotool key alt+z
deadline=$(($(now_ms) + 3000))
until [ "$(bells)" -ge 1 ]; do
    running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) on Alt+Z"; }
    [ "$(now_ms)" -lt "$deadline" ] || fail "Alt+Z, which names no control, did not ring the bell"
    sleep 0.05
done
[ "$(bells)" -eq 1 ] || fail "one Alt+Z rang the bell $(bells) times"
xdotool key Escape
wait_exit 5
