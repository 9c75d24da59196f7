# `moiray /c` on a Wayland compositor (sway, headless): the setup dialog is
# a window of the dialog's own size titled "Moiray Setup" showing the
# dialog; Escape writes nothing, Return writes the eight defaults in their
# order, and the compositor's close (swaymsg kill) is Cancel; each ends with
# exit code 1; a held key repeats; an output that comes while the window
# shows leaves it as it is.
SWAY_OUTPUTS="output HEADLESS-1 resolution 800x600 position 0 0 background #203040 solid_color
output HEADLESS-2 resolution 640x480 position 800 0 background #203040 solid_color"
HEADLESS_OUTPUTS=1
LAYOUT_W=800
LAYOUT_H=600
. "$(dirname "$0")/common.bash"

PROFILE="$WORK/home/windir/control.ini"
# setup_window: wait for the window (sets WIN_X, WIN_Y, WIN_W, WIN_H and TITLE from the
# compositor's tree) and for it to show the dialog's face.
setup_window() {
    local found=
    for _ in $(seq 100); do
        found=$(as_user swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("app_id") == "moiray":
        r = node["rect"]
        print(r["x"], r["y"], r["width"], r["height"], node.get("name") or "")
        return True
    return any(walk(n) for n in node.get("nodes", []) + node.get("floating_nodes", []))
walk(json.load(sys.stdin))')
        [ -n "$found" ] && break
        running || fail "moiray ended before its window showed"
        sleep 0.05
    done
    [ -n "$found" ] || fail "no window of moiray in the compositor's tree"
    read -r WIN_X WIN_Y WIN_W WIN_H TITLE <<<"$found"
    for _ in $(seq 50); do
        shot HEADLESS-1 "$WORK/screen.png"
        [ "$(colours "$WORK/screen.png")" -ge 5 ] && return 0
        sleep 0.1
    done
    fail "the window does not show the dialog"
}

for args in "/c" ""; do
    rm -f "$PROFILE"
    # shellcheck disable=SC2086
    start_moiray $args
    setup_window
    [ "$TITLE" = "Moiray Setup" ] || fail "the window is titled \"$TITLE\""
    # the dialog's client area at 96 DPI, a little smaller than the 514 x
    # 307 of the dialog with its frame and caption
    [ "$WIN_W" -gt 480 ] && [ "$WIN_W" -lt 514 ] && [ "$WIN_H" -gt 260 ] && [ "$WIN_H" -lt 307 ] ||
        fail "the window is ${WIN_W}x${WIN_H}, not the dialog's size"
    as_user wtype -s 300 -k Escape
    wait_exit 5
    [ "$EXIT_CODE" -eq 1 ] || fail "\"moiray $args\" ended with exit code $EXIT_CODE after Escape"
    [ ! -s "$PROFILE" ] || fail "Escape wrote control.ini: $(cat "$PROFILE")"
done

# The pointer over the window is the desktop's arrow (the saver hides it:
# saver.sh): the compositor draws it into the output, so two screenshots
# with the pointer at two places of the window's status box differ there.
start_moiray /c
setup_window
pointer at $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H - 20)) $LAYOUT_W $LAYOUT_H
sleep 0.3
shot HEADLESS-1 "$WORK/arrow-here.png"
pointer by 40 0
sleep 0.3
shot HEADLESS-1 "$WORK/arrow-there.png"
arrow=$(compare -metric AE "$WORK/arrow-here.png" "$WORK/arrow-there.png" null: 2>&1)
[ "${arrow%% *}" -gt 40 ] || fail "no pointer shows over the setup window ($arrow pixels differ as it moves)"
as_user wtype -s 300 -k Escape
wait_exit 5

# The window's frame is the compositor's: asked for (server-side) and
# granted, as the protocol messages of the program's side show.
as_user_background env WAYLAND_DEBUG=client "$WORK/bin/moiray" /c >"$WORK/moiray.out" 2>"$WORK/moiray.err"
MOIRAY_PID=$!
setup_window
as_user wtype -s 300 -k Escape
wait_exit 5
grep -qE 'zxdg_toplevel_decoration_v1@[0-9]+\.set_mode\(2\)' "$WORK/moiray.err" ||
    fail "the program did not ask the compositor to frame its window"
grep -qE 'zxdg_toplevel_decoration_v1@[0-9]+\.configure\(2\)' "$WORK/moiray.err" ||
    fail "the compositor did not answer with a frame of its own: $(grep -m 3 decoration "$WORK/moiray.err")"

# Return presses OK, which has the focus: the eight defaults in their order.
start_moiray /c
setup_window
as_user wtype -s 300 -k Return
wait_exit 5
[ "$EXIT_CODE" -eq 1 ] || fail "moiray /c ended with exit code $EXIT_CODE after Return"
expected=$'[Screen Saver.Moiray]\nWaves=2\nRate=38\nType=21\nDelay=30\nEffect=4\nTweak=20\nPWProtected=0\nShifted=1'
[ "$(cat "$PROFILE")" = "$expected" ] || fail "Return wrote: $(cat "$PROFILE")"

# The compositor's close is Cancel: nothing changes.
before=$(cat "$PROFILE")
start_moiray /c
setup_window
as_user swaymsg '[app_id="moiray"] kill' >/dev/null || fail "sway could not close the window"
wait_exit 5
[ "$EXIT_CODE" -eq 1 ] || fail "moiray /c ended with exit code $EXIT_CODE after the compositor's close"
[ "$(cat "$PROFILE")" = "$before" ] || fail "the close changed control.ini: $(cat "$PROFILE")"
# A held key repeats (the client makes the repeats on Wayland): Tab twice
# to the animation rate's scroll bar (OK, Cancel, then the bars), Right held
# for a second and a half moves it on by many more than one, Return keeps
# it (38 by default).
start_moiray /c
setup_window
as_user wtype -s 300 -k Tab -k Tab -P Right -s 1500 -p Right -s 200 -k Return
wait_exit 5
rate=$(sed -n 's/^Rate=//p' "$PROFILE")
[ "${rate:-0}" -ge 45 ] || fail "Right held for 1.5 s moved the rate to ${rate:-nothing}, not on by repeats"

# An output that comes changes nothing of the window (it is no saver
# screen, which follows the outputs' box): the same picture, and Return
# still writes.
rm -f "$PROFILE"
start_moiray /c
setup_window
sleep 0.5
shot HEADLESS-1 "$WORK/before.png"
as_user swaymsg create_output >/dev/null || fail "sway made no new output"
sleep 1
shot HEADLESS-1 "$WORK/after.png"
difference=$(compare -metric AE "$WORK/before.png" "$WORK/after.png" null: 2>&1)
[ "${difference%% *}" = 0 ] || fail "the window changed as an output came ($difference pixels differ)"
as_user wtype -s 300 -k Return
wait_exit 5
[ "$(cat "$PROFILE")" = "$expected" ] || fail "Return wrote, after an output came: $(cat "$PROFILE")"
echo "PASS"
