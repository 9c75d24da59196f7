# A key press ends the saver with exit code 0 and nothing left on the
# screen: a letter, Return, F1 and a modifier alone alike.
. "$(dirname "$0")/common.bash"

start_xvfb 640 480
for key in a Return F1 Shift_L; do
    pointer_at 100 100
    start_moiray /s
    wait_drawing 5 4
    running || fail "moiray ended by itself"
    xdotool key "$key"
    wait_exit 5
    [ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE after the key $key"
    expect_blank
done
