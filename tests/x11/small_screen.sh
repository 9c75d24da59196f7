# The setup dialog on a screen too small for it at its DPI (288 or 960 DPI
# on 640x480, 96 DPI on 320x200): the dialogs' DPI is capped so that the
# setup window fits the screen, at coordinates on it, and its OK is there to
# press (Enter, the focus on OK, writes the eight settings). A protected
# saver's prompt at 960 DPI on 640x480 stands on the screen too, and takes
# the password.
. "$(dirname "$0")/common.bash"

STORE="$(dirname "$MOIRAY")/x11_store_password"
[ -x "$STORE" ] || fail "$STORE is not built"
PROFILE="$WORK/windir/control.ini"

for setting in 640x480:288 640x480:960 320x200:96; do
    size=${setting%:*}
    export MOIRAY_DPI=${setting#*:}
    [ -n "$XVFB_PID" ] && kill -TERM "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    [ -n "$HOLDER_PID" ] && kill -TERM "$HOLDER_PID" 2>/dev/null && wait "$HOLDER_PID" 2>/dev/null
    start_xvfb "${size%x*}" "${size#*x}"
    rm -f "$PROFILE"
    pointer_at 3 3
    start_moiray /c
    wait_window 5
    WINDOW=$(xdotool search --onlyvisible --pid "$MOIRAY_PID" | head -n 1)
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$SCREEN_W" ] && [ $((Y + HEIGHT)) -le "$SCREEN_H" ] ||
        fail "$setting: the setup window ${WIDTH}x${HEIGHT}+${X}+${Y} is not on the ${size} screen"
    # most of the screen: the cap brings the DPI down no further than it must
    [ $((WIDTH * 100)) -ge $((SCREEN_W * 80)) ] || fail "$setting: the setup window is only $WIDTH wide"
    screenshot "$WORK/setup.png"
    [ -n "${MOIRAY_X11_KEEP:-}" ] && cp "$WORK/setup.png" "$MOIRAY_X11_KEEP/small-screen-$size-$MOIRAY_DPI.png"
    pointer_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    xdotool key Return
    wait_exit 5
    [ "$EXIT_CODE" -eq 1 ] || fail "$setting: setup ended with exit code $EXIT_CODE after Enter"
    [ "$(grep -c = "$PROFILE" 2>/dev/null)" -eq 8 ] || fail "$setting: OK did not write the eight settings"
    echo "$setting: the setup window is ${WIDTH}x${HEIGHT}+${X}+${Y}"
done

# the prompt at 960 DPI on 640x480
kill -TERM "$XVFB_PID" "$HOLDER_PID" 2>/dev/null
wait "$XVFB_PID" "$HOLDER_PID" 2>/dev/null
start_xvfb 640 480
export MOIRAY_DPI=960
rm -f "$PROFILE"
MOIRAY_WINDIR="$WORK/windir" "$STORE" Secret7 || fail "the password could not be stored"
pointer_at 100 100
start_moiray /s
wait_drawing 5 4
xdotool key a
sleep 0.7
screenshot "$WORK/prompt.png"
[ -n "${MOIRAY_X11_KEEP:-}" ] && cp "$WORK/prompt.png" "$MOIRAY_X11_KEEP/small-screen-prompt-960.png"
# the prompt's white face in the middle, its navy caption above it
white=$(convert "$WORK/prompt.png" -crop 200x60+220+200 +repage -fill black +opaque white -fill white -opaque white \
    -colorspace gray -format '%[fx:mean]' info:)
awk -v share="$white" 'BEGIN { exit !(share > 0.5) }' || fail "no prompt in the middle of the screen at 960 DPI"
[ "$(convert "$WORK/prompt.png" -fill black +opaque 'rgb(0,0,128)' -fill white -opaque 'rgb(0,0,128)' \
    -format '%[fx:int(mean*w*h)]' info:)" -gt 1000 ] || fail "no navy caption of the prompt on the screen"
xdotool type --delay 30 Secret7
xdotool key Return
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "the saver ended with exit code $EXIT_CODE after the right password"
exit 0
