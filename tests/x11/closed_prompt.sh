# What a closed prompt leaves on the real screen: `moiray /s` with a
# password shows the prompt on a key; after Escape, and after a wrong
# password and its notice's OK, the place where the prompt stood shows the
# saver's image at once (many colours, which the palette animation moves,
# and nothing of the dialog's white face and text), not the prompt's
# picture until the saver happens to draw those rows again. Read through
# the window's own colormap.
. "$(dirname "$0")/common.bash"

export MOIRAY_DPI=96
STORE="$(dirname "$MOIRAY")/x11_store_password"
[ -x "$STORE" ] || fail "$STORE is not built"
start_xvfb 640 480
mkdir -p "$WORK/windir"
MOIRAY_WINDIR="$WORK/windir" "$STORE" Secret7 || fail "the password could not be stored"

# white_box FILE: the box around the white pixels of a screenshot ("WxH+X+Y").
white_box() { convert "$1" -fill black +opaque white -format %@ info:; }
# white_in FILE GEOMETRY: the number of white pixels in a region.
white_in() {
    convert "$1" -crop "$2" +repage -fill black +opaque white -fill white -opaque white \
        -colorspace gray -format '%[fx:round(mean * w * h)]' info:
}
expect_running() { running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) $1"; }; }

# open_prompt: a key brings the prompt; PROMPT is its place on the screen.
open_prompt() {
    xdotool key a
    sleep 0.5
    expect_running "on a key"
    screenshot "$WORK/prompt.png"
    PROMPT=$(white_box "$WORK/prompt.png")
    local w=${PROMPT%%x*} rest=${PROMPT#*x}
    local h=${rest%%+*}
    [ "$w" -ge 100 ] && [ "$h" -ge 40 ] || fail "no prompt on the screen after a key (white: $PROMPT)"
    [ "$(white_in "$WORK/prompt.png" "$PROMPT")" -gt $((w * h / 2)) ] || fail "the prompt at $PROMPT is not mostly white"
}
# expect_image WHEN: where the prompt stood, the saver's image shows.
expect_image() {
    screenshot "$WORK/closed.png"
    local white n
    white=$(white_in "$WORK/closed.png" "$PROMPT")
    [ "$white" -eq 0 ] || { cp "$WORK/closed.png" /tmp/moiray-closed-prompt.png; fail "$white white pixels of the prompt at $PROMPT stay $1 (/tmp/moiray-closed-prompt.png)"; }
    n=$(colours "$WORK/closed.png" "$PROMPT")
    [ "$n" -ge 16 ] || fail "only $n colours where the prompt stood $1"
    sleep 0.5
    screenshot "$WORK/later.png"
    local moved
    convert "$WORK/closed.png" -crop "$PROMPT" +repage "$WORK/closed-part.png"
    convert "$WORK/later.png" -crop "$PROMPT" +repage "$WORK/later-part.png"
    moved=$(compare -metric AE "$WORK/closed-part.png" "$WORK/later-part.png" null: 2>&1)
    [ "${moved%% *}" -gt 0 ] || fail "the colours where the prompt stood do not move $1"
}

pointer_at 100 100
start_moiray /s
wait_drawing 5 4

open_prompt
xdotool key Escape
sleep 0.3
expect_running "on Escape"
expect_image "after Escape"

open_prompt
xdotool type --delay 30 Secret8
xdotool key Return
sleep 0.5
expect_running "on a wrong password"
xdotool key Return
sleep 0.3
expect_running "after the notice"
expect_image "after a wrong password and the notice's OK"

open_prompt
xdotool type --delay 30 Secret7
xdotool key Return
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE after the right password"
