# Two monitors side by side: `moiray /s` covers both with its colours, and
# the unlock prompt that a key brings up stands in the middle of the
# primary (left) one, not across the two; the right password ends the saver
# and leaves both blank.
. "$(dirname "$0")/common.bash"

export MOIRAY_DPI=96
STORE="$(dirname "$MOIRAY")/x11_store_password"
[ -x "$STORE" ] || fail "$STORE is not built"
start_two_heads 640 480
mkdir -p "$WORK/windir"
MOIRAY_WINDIR="$WORK/windir" "$STORE" Secret7 || fail "the password could not be stored"
# the colourful settings: a dark, smooth first image on the default ones may
# show few colours on a monitor for as long as it lasts
colourful_settings

# head_covered FILE X: the head whose left edge is at X shows at least 4
# colours in each of its quarters and 16 in all (as wait_drawing asks of a
# single screen).
head_covered() {
    local file=$1 x=$2 hw=$((HEAD_W / 2)) hh=$((HEAD_H / 2)) dx dy
    for dx in 0 "$hw"; do
        for dy in 0 "$hh"; do
            [ "$(colours "$file" "${hw}x${hh}+$((x + dx))+$dy")" -ge 4 ] || return 1
        done
    done
    [ "$(colours "$file" "${HEAD_W}x${HEAD_H}+$x+0")" -ge 16 ]
}

# white_box FILE: the bounding box (WxH+X+Y) of the solid white areas of the
# screen, at least 5x5 pixels each (the erosion takes the odd white pixel
# of the saver's lines away), or 0x0+0+0 when there is none.
white_box() {
    local box
    box=$(convert "$1" -fill black +opaque white -morphology Erode Square:2 -format '%@' info: 2>/dev/null)
    case $box in
    [1-9]*x[1-9]*) echo "$box" ;;
    *) echo 0x0+0+0 ;;
    esac
}

pointer_at 100 100
start_moiray /s
deadline=$((MOIRAY_STARTED + 10000)) # (10 s on a busy machine)
while :; do
    running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) before it drew anything"; }
    screenshot "$WORK/drawing.png"
    left=0 right=0
    head_covered "$WORK/drawing.png" 0 && left=1
    head_covered "$WORK/drawing.png" "$HEAD_W" && right=1
    [ "$left$right" = 11 ] && break
    if [ "$(now_ms)" -ge "$deadline" ]; then
        [ "$left" = 1 ] || fail "the left monitor is not covered with colours 10 s after the start ($(colours "$WORK/drawing.png" "${HEAD_W}x${HEAD_H}+0+0") colours)"
        fail "the right monitor is not covered with colours 10 s after the start ($(colours "$WORK/drawing.png" "${HEAD_W}x${HEAD_H}+${HEAD_W}+0") colours)"
    fi
    sleep 0.05
done
grep -q grab "$WORK/moiray.err" && fail "the grab was refused: $(cat "$WORK/moiray.err")"

# a key brings the prompt: a white area wider than 100 pixels, the same in
# two screenshots in a row (not one taken while the prompt was being drawn)
xdotool key a
deadline=$(($(now_ms) + 3000))
box=0x0+0+0
while :; do
    running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) on a key"; }
    screenshot "$WORK/prompt.png"
    previous=$box
    box=$(white_box "$WORK/prompt.png")
    [ "${box%%x*}" -gt 100 ] && [ "$box" = "$previous" ] && break
    [ "$(now_ms)" -lt "$deadline" ] || fail "no prompt 3 s after a key (white area: $box)"
    sleep 0.1
done
# The prompt's white client area lies within the left monitor, its middle
# that of the monitor: to a few pixels across, and down by no more than its
# caption and frame shift it.
read -r w h x y < <(echo "$box" | tr 'x+' '  ')
[ $((x + w)) -le "$HEAD_W" ] || fail "the prompt ($box) reaches past the left monitor (0 to $HEAD_W)"
cx=$((x + w / 2)) cy=$((y + h / 2))
[ "$cx" -ge $((HEAD_W / 2 - 4)) ] && [ "$cx" -le $((HEAD_W / 2 + 4)) ] ||
    fail "the prompt ($box) is not centred across the left monitor: its middle is at x $cx, the monitor's at $((HEAD_W / 2))"
[ "$cy" -ge $((HEAD_H / 2 - 4)) ] && [ "$cy" -le $((HEAD_H / 2 + 24)) ] ||
    fail "the prompt ($box) is not centred down the left monitor: its middle is at y $cy, the monitor's at $((HEAD_H / 2))"

# the right password ends the saver; nothing is left on either monitor
xdotool type --delay 30 Secret7
xdotool key Return
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE after the right password"
expect_blank
