# With the pointer in the screen's bottom-right corner at start the saver
# does not start: it ends at once with exit code 0, and one pixel outside the
# corner square it does start.
. "$(dirname "$0")/common.bash"

start_xvfb 640 480
pointer_at $((SCREEN_W - 1)) $((SCREEN_H - 1))
start_moiray /s
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE with the pointer in the corner"
[ "$EXIT_AFTER_MS" -le 2000 ] || fail "moiray took $EXIT_AFTER_MS ms to give up in the corner"
expect_blank

pointer_at $((SCREEN_W - 30)) $((SCREEN_H - 31))
start_moiray /s
wait_drawing 5 4
kill -TERM "$MOIRAY_PID"
wait_exit 5
ended_by TERM
