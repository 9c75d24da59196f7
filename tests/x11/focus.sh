# Losing the focus to another window and getting it back does not end a
# saver whose pointer stayed where it was; keys still end it afterwards.
. "$(dirname "$0")/common.bash"

start_xvfb 640 480
pointer_at 100 100
start_moiray /s
wait_drawing 5 4
wait_window 5
saver=$(xdotool search --onlyvisible --pid "$MOIRAY_PID" | head -n 1)
other=$(xdotool search --class xlogo | head -n 1)
[ -n "$other" ] || fail "no other window to give the focus to"

xdotool windowfocus "$other"
sleep 0.5
running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) when it lost the focus"; }
xdotool windowfocus "$saver"
sleep 0.5
running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) when it got the focus back"; }
[ "$(xdotool getwindowfocus)" = "$saver" ] || fail "the focus did not come back to the saver"

xdotool key a
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE after the key"
expect_blank
