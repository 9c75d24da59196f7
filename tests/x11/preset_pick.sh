# A preset picked with the mouse from the preset box's dropped list, which
# opens over the scroll bars in the setup window, leaves the controls as the
# keyboard route does: the bars whose values changed are drawn again, not
# left as the background the list uncovered.
. "$(dirname "$0")/common.bash"

export MOIRAY_DPI=96
start_xvfb 640 480

# open_setup: `moiray /c` with the built-in presets; sets WIN_X, WIN_Y,
# WIN_W, WIN_H once the window shows the dialog.
open_setup() {
    rm -rf "$WORK/windir"
    pointer_at 3 3
    start_moiray /c
    wait_window 5
    local window deadline=$(($(now_ms) + 5000))
    window=$(xdotool search --onlyvisible --pid "$MOIRAY_PID" | head -n 1)
    while :; do
        eval "$(xdotool getwindowgeometry --shell "$window")"
        WIN_X=$X WIN_Y=$Y WIN_W=$WIDTH WIN_H=$HEIGHT
        screenshot "$WORK/screen.png"
        [ "$(colours "$WORK/screen.png" "${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}")" -ge 4 ] && break
        [ "$(now_ms)" -lt "$deadline" ] || fail "the window does not show the dialog"
        sleep 0.05
    done
}

# settle FILE: a screenshot of the "Control Settings" group (the left 180 of
# the dialog's 289 units, the top 98 of its 187) once two in a row agree.
settle() {
    local region="$((WIN_W * 184 / 289))x$((WIN_H * 98 / 187))+${WIN_X}+${WIN_Y}" deadline=$(($(now_ms) + 5000))
    screenshot "$WORK/a.png"
    while :; do
        sleep 0.2
        screenshot "$WORK/b.png"
        convert "$WORK/b.png" -crop "$region" +repage "$1"
        convert "$WORK/a.png" -crop "$region" +repage "$WORK/a-crop.png"
        [ "$(compare -metric AE "$1" "$WORK/a-crop.png" null: 2>&1 | cut -d' ' -f1)" = 0 ] && break
        [ "$(now_ms)" -lt "$deadline" ] || fail "the dialog does not settle"
        mv "$WORK/b.png" "$WORK/a.png"
    done
}

# the keyboard: Tab to the box, Alt+Down opens the list, six lines down to
# "Stressed Out", Enter
open_setup
pointer_at $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H + 20))
for _ in $(seq 10); do xdotool key Tab; done
xdotool key alt+Down
for _ in $(seq 6); do xdotool key Down; done
xdotool key Return
settle "$WORK/keyboard.png"
xdotool key Escape
wait_exit 5

# the mouse: the box's arrow (its right end, 9 + 170 units across, 111 down),
# then the sixth line of the list
open_setup
pointer_at $((WIN_X + WIN_W * 179 / 289 - 6)) $((WIN_Y + WIN_H * 111 / 187 + 8))
xdotool click 1
sleep 0.5
screenshot "$WORK/open.png"
# the list's frame, in a column inside it right of its text: its bottom the
# black row where the box's field begins (111 units down), its top the
# black row nearest above that; nine lines between
column=$(convert "$WORK/open.png" -crop "1x${WIN_H}+$((WIN_X + WIN_W * 165 / 289))+${WIN_Y}" +repage txt:- |
    awk -F'[,: ]+' '/#000000/ { print $2 }')
field=$((WIN_H * 111 / 187))
list_bottom=$(echo "$column" | awk -v f="$field" '$1 >= f - 2 { print; exit }')
list_top=$(echo "$column" | awk -v b="$list_bottom" '$1 < b - 1 { top = $1 } END { print top }')
[ -n "$list_top" ] && [ -n "$list_bottom" ] && [ $((list_bottom - list_top)) -gt 90 ] ||
    fail "the list did not open over the bars (rows ${list_top:-?} to ${list_bottom:-?})"
line_height=$(((list_bottom - list_top - 1) / 9))
pointer_at $((WIN_X + 60)) $((WIN_Y + list_top + 1 + line_height * 5 + line_height / 2))
sleep 0.2
xdotool click 1
settle "$WORK/mouse.png"
xdotool key Escape
wait_exit 5

[ -n "${MOIRAY_X11_KEEP:-}" ] && cp "$WORK/keyboard.png" "$WORK/mouse.png" "$MOIRAY_X11_KEEP/"
[ -n "${MOIRAY_X11_KEEP:-}" ] && cp "$WORK/open.png" "$MOIRAY_X11_KEEP/"
differ=$(compare -metric AE "$WORK/mouse.png" "$WORK/keyboard.png" null: 2>&1 | cut -d' ' -f1)
[ "$differ" = 0 ] || fail "after a pick by mouse $differ pixels of the scroll bars' group differ from the keyboard's pick"
echo "ok: a pick by mouse leaves the bars as the keyboard's pick does"
