# SIGTERM and SIGINT close the saver as WM_CLOSE would, with nothing left on
# the screen; then the program ends by that same signal, so that its parent
# (a daemon logs "exited normally with SIGTERM") sees why it ended.
. "$(dirname "$0")/common.bash"

start_xvfb 640 480
for signal in TERM INT; do
    pointer_at 100 100
    start_moiray /s
    wait_drawing 5 4
    kill -"$signal" "$MOIRAY_PID"
    wait_exit 5
    ended_by "$signal"
    expect_blank
done
