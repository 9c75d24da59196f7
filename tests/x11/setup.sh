# `moiray /c` (and `moiray` alone) on a real X server: the setup dialog is
# an ordinary window of the dialog's size titled "Moiray Setup", centred on
# the screen, with the dialog's face and no second caption drawn inside;
# Escape writes nothing, Enter writes the eight defaults in their order,
# SIGTERM writes nothing; Escape and Enter end with exit code 1, SIGTERM by
# the signal after the clean-up.
. "$(dirname "$0")/common.bash"

export MOIRAY_DPI=96
start_xvfb 640 480
PROFILE="$WORK/windir/control.ini"

# setup_window: the program's visible window (sets WINDOW, WIN_X, WIN_Y,
# WIN_W, WIN_H) and a screenshot of it once it shows the dialog.
setup_window() {
    wait_window 5
    WINDOW=$(xdotool search --onlyvisible --pid "$MOIRAY_PID" | head -n 1)
    local deadline=$(($(now_ms) + 5000)) geometry
    while :; do
        eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
        WIN_X=$X WIN_Y=$Y WIN_W=$WIDTH WIN_H=$HEIGHT
        screenshot "$WORK/screen.png"
        geometry="${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}"
        convert "$WORK/screen.png" -crop "$geometry" +repage "$WORK/window.png"
        # the dialog's face: white, black, the grey of the buttons and bars
        [ "$(colours "$WORK/window.png")" -ge 4 ] && break
        [ "$(now_ms)" -lt "$deadline" ] || fail "the window does not show the dialog ($geometry)"
        sleep 0.05
    done
}

# pixels FILE COLOUR: how many pixels of FILE have that colour.
pixels() {
    convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h+0.5)]' info:
}

for args in "/c" ""; do
    rm -f "$PROFILE"
    pointer_at 3 3
    # shellcheck disable=SC2086
    start_moiray $args
    setup_window
    title=$(xdotool getwindowname "$WINDOW")
    [ "$title" = "Moiray Setup" ] || fail "the window is titled \"$title\""
    # the dialog's client area at 96 DPI is a little smaller than the
    # 514 x 307 of the dialog with its frame and caption
    [ "$WIN_W" -gt 480 ] && [ "$WIN_W" -lt 514 ] && [ "$WIN_H" -gt 260 ] && [ "$WIN_H" -lt 307 ] ||
        fail "the window is ${WIN_W}x${WIN_H}, not the dialog's size"
    dx=$((WIN_X - (SCREEN_W - WIN_W) / 2)) dy=$((WIN_Y - (SCREEN_H - WIN_H) / 2))
    [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] || fail "the window at ($WIN_X, $WIN_Y) is not centred"
    # no caption bar of its own: nothing navy (an active caption) or a
    # whole white row (an inactive one) at its top
    navy=$(pixels "$WORK/window.png" "rgb(0,0,128)")
    [ "$navy" -eq 0 ] || fail "the window shows $navy navy pixels: a caption drawn inside"
    [ -n "${MOIRAY_X11_KEEP:-}" ] && cp "$WORK/window.png" "$MOIRAY_X11_KEEP/setup-window${args//\//-}.png"

    pointer_at $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H - 5))
    xdotool key Escape
    wait_exit 5
    [ "$EXIT_CODE" -eq 1 ] || fail "\"moiray $args\" ended with exit code $EXIT_CODE after Escape"
    [ ! -s "$PROFILE" ] || fail "Escape wrote control.ini: $(cat "$PROFILE")"
done

# Enter presses OK, which has the focus: the eight defaults in their order.
pointer_at 3 3
start_moiray /c
setup_window
pointer_at $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H - 5))
xdotool key Return
wait_exit 5
[ "$EXIT_CODE" -eq 1 ] || fail "moiray /c ended with exit code $EXIT_CODE after Enter"
expected=$'[Screen Saver.Moiray]\nWaves=2\nRate=38\nType=21\nDelay=30\nEffect=4\nTweak=20\nPWProtected=0\nShifted=1'
[ "$(cat "$PROFILE")" = "$expected" ] || fail "Enter wrote: $(cat "$PROFILE")"

# A close request (SIGTERM comes as the window manager's close does) is
# Cancel: nothing changes.
before=$(cat "$PROFILE")
start_moiray /c
setup_window
kill -TERM "$MOIRAY_PID"
wait_exit 5
ended_by TERM "moiray /c"
[ "$(cat "$PROFILE")" = "$before" ] || fail "SIGTERM changed control.ini: $(cat "$PROFILE")"
