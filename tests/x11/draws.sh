# `moiray /s` covers the screen with many colours, and the colours move:
# two screenshots 1 s apart of an image that stands differ.
. "$(dirname "$0")/common.bash"

start_xvfb 640 480
pointer_at 100 100
# the colourful settings: a dark, smooth first image on the default ones may
# show few colours for as long as it lasts
colourful_settings
start_moiray /s
# many colours: at least 4 in each quarter and 16 in all, within 10 s on a
# busy machine (an image may use a narrow band of its 235 colours; a blank
# or failed screen shows one or two)
wait_drawing 10 4 16
kill -TERM "$MOIRAY_PID"
wait_exit 5
ended_by TERM

# The colours move on an image that stands for its whole duration (30 s by
# default; a new image every second would change the pixels by itself),
# with the Ramp effect, whose colours come up at once.
printf '[Screen Saver.Moiray]\nEffect=0\n' >"$WORK/windir/control.ini"
start_moiray /s
wait_drawing 10 4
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
