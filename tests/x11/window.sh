# moiray --window: the saver in an ordinary desktop window titled "Moiray",
# for a look at it. It opens at 640x480 in the middle of a larger screen
# and draws there only, starts with the pointer in the bottom-right corner
# (no corner rule), grabs nothing and asks for no password even with the
# lock on, goes on when the pointer moves over it and clicks; the person
# may resize it, and the next image fills the new size; a key ends it with
# exit code 0, and so does the window's close (WM_DELETE_WINDOW). It holds
# no single-copy lock: a saver started meanwhile runs.
. "$(dirname "$0")/common.bash"
STORE="$(dirname "$MOIRAY")/x11_store_password"

start_xvfb 800 600
mkdir -p "$WORK/windir"
MOIRAY_WINDIR="$WORK/windir" "$STORE" "Secret7" || fail "could not store the password"
# the colourful settings: a dark, smooth first image on the default ones may
# show few colours for as long as it lasts
colourful_settings

# region_colours GEOMETRY: the colours of a part of the screen now.
region_colours() {
    screenshot "$WORK/region.png"
    colours "$WORK/region.png" "$1"
}
# wait_region SECONDS GEOMETRY MIN: that part shows at least MIN colours.
wait_region() {
    local deadline=$(( $(now_ms) + $1 * 1000 ))
    until [ "$(region_colours "$2")" -ge "$3" ]; do
        running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) before it drew in $2"; }
        [ "$(now_ms)" -lt "$deadline" ] || fail "$2 shows $(region_colours "$2") colours $1 s after the start"
        sleep 0.05
    done
}
# open_window: moiray --window started and its window found; sets WINDOW,
# WIN_X, WIN_Y, WIN_W, WIN_H.
open_window() {
    start_moiray --window "$@"
    wait_window 5
    WINDOW=$(xdotool search --onlyvisible --pid "$MOIRAY_PID" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    WIN_X=$X WIN_Y=$Y WIN_W=$WIDTH WIN_H=$HEIGHT
}

pointer_at 795 595 # the corner
open_window
[ "$(xdotool getwindowname "$WINDOW")" = Moiray ] || fail "the window is titled \"$(xdotool getwindowname "$WINDOW")\""
[ "$WIN_W" -eq 640 ] && [ "$WIN_H" -eq 480 ] && [ "$WIN_X" -eq 80 ] && [ "$WIN_Y" -eq 60 ] ||
    fail "the window is ${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}, not 640x480 in the middle of the screen"
xprop -id "$WINDOW" WM_NORMAL_HINTS | grep -q 'program specified maximum size: 2147483647' ||
    fail "the window cannot be resized: $(xprop -id "$WINDOW" WM_NORMAL_HINTS | tr '\n' ' ')"
wait_region 10 640x480+80+60 8
[ "$(region_colours 800x60+0+0)" -eq 1 ] || fail "moiray drew outside its window"
# the pointer over it, clicks: it goes on, with no prompt and no grab
xdotool mousemove 200 200 mousemove 500 400 click 1 click 3
sleep 0.5
running || { wait "$MOIRAY_PID"; fail "moiray --window ended (exit code $?) on movement and clicks"; }
[ "$(xdotool search --onlyvisible --pid "$MOIRAY_PID" | wc -l)" -eq 1 ] || fail "moiray --window opened a second window"
grep -q grab "$WORK/moiray.err" && fail "moiray --window spoke of a grab: $(cat "$WORK/moiray.err")"
xdotool mousemove 700 550 # outside
# a smaller size: the next image fills it, and nothing is left beyond it
xdotool windowsize "$WINDOW" 400 300
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
[ "$WIDTH" -eq 400 ] && [ "$HEIGHT" -eq 300 ] || fail "the window did not take 400x300: ${WIDTH}x${HEIGHT}"
wait_region 10 400x300+80+60 8
[ "$(region_colours 240x180+480+360)" -eq 1 ] || fail "the window's old area still shows the image"
# a saver started meanwhile runs: the desktop window holds no lock
OTHER=$MOIRAY_PID
MOIRAY_WINDIR="$WORK/windir" env --default-signal=INT "$MOIRAY" /s >/dev/null 2>"$WORK/other.err" &
SAVER=$!
sleep 1.5
kill -0 "$SAVER" 2>/dev/null || fail "a saver started beside moiray --window ended at once: $(cat "$WORK/other.err")"
kill -TERM "$SAVER"
wait "$SAVER"
MOIRAY_PID=$OTHER
# a key ends it, with the lock on: no password is asked
# (the saver that ended took the focus with it: the window is given it again)
xdotool windowfocus --sync "$WINDOW" key a
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray --window ended with exit code $EXIT_CODE after a key"

# the window's close ends it too
open_window
wait_region 10 640x480+80+60 8
close_request "$WINDOW"
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray --window ended with exit code $EXIT_CODE after the close request"
expect_blank
echo "moiray --window: a resizable window titled Moiray; a key and the close end it"
