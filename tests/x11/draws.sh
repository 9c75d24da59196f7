# `moiray /s` covers the screen with many colours within 2 s, and the
# colours move: two screenshots 1 s apart differ.
. "$(dirname "$0")/common.bash"

start_xvfb 640 480
pointer_at 100 100
start_moiray /s
# many colours: at least 4 in each quarter and 16 in all, within 2 s (an
# image may use a narrow band of its 235 colours; a blank or failed screen
# shows one or two)
wait_drawing 2 4 16

screenshot "$WORK/first.png"
sleep 1
screenshot "$WORK/second.png"
running || fail "moiray ended while it was being watched"
differing=$(compare -metric AE "$WORK/first.png" "$WORK/second.png" null: 2>&1 | cut -d' ' -f1)
pixels=$((SCREEN_W * SCREEN_H))
[ "${differing%.*}" -ge $((pixels / 10)) ] ||
    fail "only $differing of $pixels pixels changed in 1 s: the colours do not move"

kill -TERM "$MOIRAY_PID"
wait_exit 5
ended_by TERM
