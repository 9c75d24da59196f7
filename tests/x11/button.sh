# A mouse button ends the saver with exit code 0. With password protection
# on, a button does not end it; the cursor nudge leaves the pointer one pixel
# right of and above where it was (the warp works on X11 and the read-back
# sees it), and SIGTERM still closes it (the program then ends by the signal).
. "$(dirname "$0")/common.bash"

start_xvfb 640 480
for button in 1 2 3; do
    pointer_at 100 100
    start_moiray /s
    wait_drawing 5 4
    running || fail "moiray ended by itself"
    xdotool click "$button"
    wait_exit 5
    [ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE after button $button"
    expect_blank
done

mkdir -p "$WORK/windir"
printf '[Screen Saver.Moiray]\nPWProtected=1\n' >"$WORK/windir/control.ini"
pointer_at 100 100
start_moiray /s
wait_drawing 5 4
xdotool click 1
sleep 0.5
running || { wait "$MOIRAY_PID"; fail "a protected saver ended (exit code $?) at a button"; }
where=$(xdotool getmouselocation | cut -d' ' -f1,2)
[ "$where" = "x:101 y:99" ] || fail "after the button the pointer is at $where, not at x:101 y:99"
kill -TERM "$MOIRAY_PID"
wait_exit 5
ended_by TERM "a protected saver"
expect_blank
