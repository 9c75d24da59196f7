# A key press ends the saver with exit code 0 and nothing left on the screen.
. "$(dirname "$0")/common.bash"

start_xvfb 640 480
pointer_at 100 100
start_moiray /s
wait_drawing 5 4
sleep 0.5
running || fail "moiray ended by itself"
xdotool key --clearmodifiers a
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE after a key"
expect_blank
