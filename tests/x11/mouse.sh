# Mouse movement: once a first move has set the reference, moves that add
# up to 3 pixels from it leave the saver running; a move past 3 ends it
# with exit code 0 and nothing left on the screen.
. "$(dirname "$0")/common.bash"

start_xvfb 640 480
pointer_at 200 200
start_moiray /s
wait_drawing 5 4

# The window appearing under the pointer may already have given the saver
# its first mouse message, at (200, 200). Every step below stays within 3 of
# both (200, 200) and (201, 200), the first move's position, so the test
# holds whichever one became the reference.
step() {
    xdotool mousemove "$1" "$2"
    sleep 0.15
    running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) at a move to ($1, $2), within 3 pixels"; }
}
step 201 200   # the first move: the reference
step 201 201   # 1 from it
step 200 201   # 2
step 200 202   # 3: still within the limit
# time enough for every move to have been handled, even on a busy machine
sleep 1
running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) after moves within 3 pixels"; }
xdotool mousemove 199 203   # 5 from (201, 200), 4 from (200, 200)
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE after the mouse moved"
expect_blank
