# The saver over outputs of different scale, and outputs that come and go
# while it runs: sway, headless, with a 640x480 output at scale 1 and an
# 800x600 one at scale 2 beside it (a 400x300 place in the layout). Both
# show full-detail images (the scale-2 output's picture is not a doubled
# lower-resolution one); an output added while the saver runs gets its
# part of the image, and one that goes leaves the saver running.
SWAY_OUTPUTS="output HEADLESS-1 resolution 640x480 position 0 0 scale 1 background #203040 solid_color
output HEADLESS-2 resolution 800x600 position 640 0 scale 2 background #203040 solid_color
output HEADLESS-3 resolution 320x240 position 1040 0 scale 1 background #203040 solid_color"
LAYOUT_W=1040
LAYOUT_H=480
. "$(dirname "$0")/common.bash"
# a new image every second, and the Ramp effect, whose colours come up at
# once (a smooth, dark image may show few colours for as long as it lasts)
printf '[Screen Saver.Moiray]\nDelay=1\nEffect=0\n' >"$WORK/home/windir/control.ini"
chown "$TEST_UID:$TEST_UID" "$WORK/home/windir/control.ini"

# (saver.sh holds the outputs to 100 colours; here, where new images start
# at each change of the layout, to 30: some images show few for a while)
pointer at 100 100 $LAYOUT_W $LAYOUT_H
start_moiray /s
sleep 2
running || fail "moiray ended at start (exit code $(wait "$MOIRAY_PID"; echo $?))"
expect_moving HEADLESS-1 30
expect_moving HEADLESS-2 30
# full detail at scale 2: taking every second pixel and doubling it again
# changes much of the picture
size=$(identify -format '%wx%h' "$WORK/HEADLESS-2.png")
[ "$size" = 800x600 ] || fail "HEADLESS-2 is read back at $size"
convert "$WORK/HEADLESS-2.png" -sample 50% -sample 200% "$WORK/doubled.png"
difference=$(compare -metric AE "$WORK/HEADLESS-2.png" "$WORK/doubled.png" null: 2>&1)
[ "${difference%% *}" -gt 48000 ] || fail "HEADLESS-2 shows a doubled picture ($difference of 480000 pixels differ)"

# an output comes: it gets its part
as_user swaymsg create_output >/dev/null || fail "sway made no new output"
sleep 1
running || fail "moiray ended as an output came (exit code $(wait "$MOIRAY_PID"; echo $?))"
expect_moving HEADLESS-3 30
# and goes: the saver runs on
as_user swaymsg output HEADLESS-3 disable >/dev/null || fail "sway did not take HEADLESS-3 away"
sleep 1
running || fail "moiray ended as an output went (exit code $(wait "$MOIRAY_PID"; echo $?))"
expect_moving HEADLESS-1 30
kill -TERM "$MOIRAY_PID"
wait_exit 3
# by the signal, after the clean-up: 128 + 15
[ "$EXIT_CODE" -eq 143 ] || fail "moiray ended with exit code $EXIT_CODE on SIGTERM, not by the signal"
grep -v '^$' "$WORK/moiray.err" && fail "moiray wrote to stderr"
echo "PASS"
