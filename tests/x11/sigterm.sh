# SIGTERM and SIGINT close the saver as WM_CLOSE would: exit code 0 and
# nothing left on the screen.
. "$(dirname "$0")/common.bash"

start_xvfb 640 480
for signal in TERM INT; do
    pointer_at 100 100
    start_moiray /s
    wait_drawing 5 4
    kill -"$signal" "$MOIRAY_PID"
    wait_exit 5
    [ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE after SIG$signal"
    expect_blank
done
