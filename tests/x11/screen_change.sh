# The screen changes under a locked saver (RandR, on the Xorg dummy
# driver's two heads of 640x480): started on one head, the screen grows by
# the second, the primary monitor moves to the right head, the left head
# goes and the screen shrinks to the one left, a head comes back and the
# screen grows, the other head goes and the primary one takes a smaller
# mode. Each time the saver window covers the new box of all
# monitors with its colours (a new image at the new size) and the unlock
# prompt stands in the middle of the primary monitor again. The right
# password still ends it.
. "$(dirname "$0")/common.bash"

export MOIRAY_DPI=96
STORE="$(dirname "$MOIRAY")/x11_store_password"
[ -x "$STORE" ] || fail "$STORE is not built"
start_two_heads 640 480
mkdir -p "$WORK/windir"
MOIRAY_WINDIR="$WORK/windir" "$STORE" Secret7 || fail "the password could not be stored"
# the colourful settings: a dark, smooth image on the default ones may show
# few colours for as long as it lasts
colourful_settings

# white_box FILE GEOMETRY: the bounding box (WxH+X+Y, within GEOMETRY) of
# the solid white areas in a region (the prompt's client area; the erosion
# takes the odd white pixel of the image away), 0x0+0+0 when there is none.
# (Where the prompt stood before it moved, the image shows it until the
# image is drawn there again: only the primary monitor is looked at.)
white_box() {
    local box
    box=$(convert "$1" -crop "$2" +repage -fill black +opaque white -morphology Erode Square:2 -format '%@' info: 2>/dev/null)
    case $box in
    [1-9]*x[1-9]*) echo "$box" ;;
    *) echo 0x0+0+0 ;;
    esac
}
# shows_image FILE X Y W H: each quarter of that region shows 4 colours or more.
shows_image() {
    local file=$1 x=$2 y=$3 hw=$(($4 / 2)) hh=$(($5 / 2)) dx dy
    for dx in 0 "$hw"; do
        for dy in 0 "$hh"; do
            [ "$(colours "$file" "${hw}x${hh}+$((x + dx))+$((y + dy))")" -ge 4 ] || return 1
        done
    done
}
# settled WHAT SCREEN_W SCREEN_H PRIMARY: within 10 s (on a busy machine) the saver window is
# SCREEN_W x SCREEN_H at 0,0, the image covers it, and the prompt (the same
# in two screenshots in a row) has its middle in the middle of the primary
# monitor, PRIMARY (WxH+X+Y): to a few pixels across; down, its caption
# shifts it by up to 24.
settled() {
    local what=$1 sw=$2 sh=$3 primary=$4 deadline=$(( $(now_ms) + 10000 )) box=0x0+0+0 previous geometry w h x y
    local pw ph px py cx cy
    read -r pw ph px py < <(echo "$primary" | tr 'x+' '  ')
    cx=$((pw / 2)) cy=$((ph / 2))
    local why
    while :; do
        running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) after $what"; }
        geometry=$(xwininfo -id "$SAVER" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
            /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }')
        screenshot "$WORK/shot.png"
        previous=$box
        box=$(white_box "$WORK/shot.png" "$primary")
        read -r w h x y < <(echo "$box" | tr 'x+' '  ')
        why=
        [ "$geometry" = "${sw}x${sh}+0+0" ] || why="the saver window is $geometry, not ${sw}x${sh}+0+0"
        [ -z "$why" ] && ! shows_image "$WORK/shot.png" 0 0 "$sw" "$sh" && why="the image does not cover the screen"
        [ -z "$why" ] && { [ "$box" != "$previous" ] || [ "$w" -lt 100 ]; } && why="no settled prompt (white area $box)"
        if [ -z "$why" ]; then
            [ $((x + w / 2)) -ge $((cx - 4)) ] && [ $((x + w / 2)) -le $((cx + 4)) ] &&
                [ $((y + h / 2)) -ge $((cy - 4)) ] && [ $((y + h / 2)) -le $((cy + 24)) ] && return 0
            why="the prompt ($box within $primary) is not in the middle of the primary monitor"
        fi
        [ "$(now_ms)" -lt "$deadline" ] || fail "10 s after $what: $why"
        sleep 0.1
    done
}

xrandr --output DUMMY1 --off --fb 640x480
pointer_at 100 100
start_moiray /s
wait_window 5
SAVER=$(xdotool search --onlyvisible --pid "$MOIRAY_PID" | head -n 1)
xdotool key a
settled "the start" 640 480 640x480+0+0

xrandr --output DUMMY1 --mode 640x480 --pos 640x0 --fb 1280x480
settled "the screen grew by the second head" 1280 480 640x480+0+0

xrandr --output DUMMY1 --primary
settled "the right head became the primary one" 1280 480 640x480+640+0
xrandr --output DUMMY0 --off --output DUMMY1 --pos 0x0 --fb 640x480
settled "the screen shrank to the right head" 640 480 640x480+0+0
xrandr --output DUMMY0 --mode 640x480 --pos 640x0 --fb 1280x480
settled "the screen grew by a head on the right" 1280 480 640x480+0+0
xrandr --output DUMMY0 --off --output DUMMY1 --mode 640x360 --fb 640x360
settled "the other head went and the primary one took 640x360" 640 360 640x360+0+0
grep -q grab "$WORK/moiray.err" && fail "the grab was refused: $(cat "$WORK/moiray.err")"

xdotool type --delay 30 Secret7
xdotool key Return
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE after the right password"
expect_blank
