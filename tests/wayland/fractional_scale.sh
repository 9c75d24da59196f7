# Outputs of a fractional scale: sway, headless, with a 1200x900 output
# set to scale 1.5 (swaymsg), and a 900x600 one at 1.5 beside it (800x600
# and 600x400 in the layout; sway tells clients scale 2 and scales a
# picture made for that down, 4 pixels on 3). The program shows each
# output's own pixels:
#  - the setup window at 1.5 is, pixel for pixel, the window at scale 1
#    with the dialogs at 144 DPI (MOIRAY_DPI), which is what 1.5 gives them
#    (sway draws no frame round it here, whose title would differ);
#  - the saver's image is read back at each output's mode, with no trace
#    of a picture of 4 pixels drawn on 3 (below);
#  - an output of scale 1 that comes while the saver runs gets its part of
#    the image (at the screen's scale, scaled down by the compositor).
#
# The trace: a picture of 4 pixels on 3 repeats or skips one of every 3
# columns and rows of it, so that how often neighbours differ depends on
# a column's (and a row's) place modulo 3; on an output's own pixels it
# does not, the saver's images having no period of 3. Some images show it
# by chance (fine stripes, up to 1.16 seen), some hide it (noise), so it
# is the middle one of seven shots of different images that counts.
SWAY_OUTPUTS="output HEADLESS-1 resolution 1200x900 position 0 0 scale 1 background #203040 solid_color
output HEADLESS-2 resolution 900x600 position 800 0 scale 1.5 background #203040 solid_color
output HEADLESS-3 resolution 320x240 position 1400 0 scale 1 background #203040 solid_color
default_floating_border none"
HEADLESS_OUTPUTS=1
LAYOUT_W=1400
LAYOUT_H=600
. "$(dirname "$0")/common.bash"
command -v python3 >/dev/null || fail "python3 is not installed (scripts/deps.sh test)"

# ---- the setup window ----------------------------------------------------
# window_box PNG: the box (WxH+X+Y) of what is not the desktop's background,
# below the panel and right of the pointer (at the left edge), "" if none
window_box() {
    convert "$1" -depth 8 rgb:- | python3 -c '
import sys
width = int(sys.argv[1])
data = sys.stdin.buffer.read()
height = len(data) // (3 * width)
background = bytes((0x20, 0x30, 0x40))
xs, ys = [], []
for y in range(60, height):
    row = data[3 * width * y:3 * width * (y + 1)]
    for x in range(60, width):
        if row[3 * x:3 * x + 3] != background:
            xs.append(x)
            ys.append(y)
if xs:
    print("%dx%d+%d+%d" % (max(xs) - min(xs) + 1, max(ys) - min(ys) + 1, min(xs), min(ys)))
' "$(identify -format '%w' "$1")"
}
# setup_shot NAME [VARIABLE=VALUE]: `moiray /c` (with that environment),
# HEADLESS-1 once the window shows the dialog and stands still, as
# $WORK/NAME.png with its box in BOX; Escape ends it
setup_shot() {
    local name=$1 before=
    shift
    as_user_background env "$@" "$WORK/bin/moiray" /c >"$WORK/moiray.out" 2>"$WORK/moiray.err"
    MOIRAY_PID=$!
    BOX=
    for _ in $(seq 50); do
        sleep 0.2
        running || fail "moiray /c ended before its window showed"
        shot HEADLESS-1 "$WORK/$name.png"
        BOX=$(window_box "$WORK/$name.png")
        [ -n "$BOX" ] && [ "$BOX" = "$before" ] && [ "${BOX%%x*}" -gt 300 ] &&
            [ "$(compare -metric AE "$WORK/$name.png" "$WORK/$name-before.png" null: 2>&1)" = 0 ] && break
        before=$BOX
        cp "$WORK/$name.png" "$WORK/$name-before.png"
        BOX=
    done
    [ -n "$BOX" ] || fail "the setup window does not show the dialog ($name)"
    as_user wtype -s 300 -k Escape
    wait_exit 5
}

# HEADLESS-1 alone, at scale 1 and then at 1.5; the pointer at its left edge
pointer at 5 590 $LAYOUT_W $LAYOUT_H
setup_shot reference MOIRAY_DPI=144
reference=$BOX
as_user swaymsg output HEADLESS-1 scale 1.5 >/dev/null || fail "sway did not set HEADLESS-1's scale"
sleep 0.5
setup_shot fractional
# the same dialog (the window may have a pixel or two more, which repeat
# its last row and column), and each of its pixels the same
size=${reference%%+*} at=${BOX#*+}
width=${BOX%%x*} height=${BOX#*x} height=${height%%+*}
[ "$width" -ge "${size%x*}" ] && [ "$width" -le $((${size%x*} + 2)) ] &&
    [ "$height" -ge "${size#*x}" ] && [ "$height" -le $((${size#*x} + 2)) ] ||
    fail "the setup window at scale 1.5 is ${BOX%%+*}, not the ${size} of the dialog at 144 DPI"
convert "$WORK/reference.png" -crop "$reference" +repage "$WORK/reference-window.png"
convert "$WORK/fractional.png" -crop "$size+$at" +repage "$WORK/fractional-window.png"
difference=$(compare -metric AE "$WORK/reference-window.png" "$WORK/fractional-window.png" null: 2>&1)
[ "${difference%% *}" = 0 ] ||
    fail "the setup window at scale 1.5 differs from the dialog at 144 DPI in $difference pixels"

# ---- the saver ------------------------------------------------------------
as_user swaymsg create_output >/dev/null || fail "sway made no HEADLESS-2"
sleep 0.5
# a new image every second, and the Ramp effect, whose colours come up at once
printf '[Screen Saver.Moiray]\nDelay=1\nEffect=0\n' >"$WORK/home/windir/control.ini"
chown "$TEST_UID:$TEST_UID" "$WORK/home/windir/control.ini"

# period3 PNG: the share of neighbours that differ at each place modulo 3,
# the largest against the smallest, of columns and of rows, the larger of
# the two; "flat" where fewer than 20000 neighbours differ on an axis
period3() {
    convert "$1" -depth 8 rgba:- | python3 -c '
import sys
from array import array
width = int(sys.argv[1])
pixels = array("I")
pixels.frombytes(sys.stdin.buffer.read())
height = len(pixels) // width
rows = [pixels[y * width:(y + 1) * width] for y in range(height)]
across, down = [0, 0, 0], [0, 0, 0]
for y, row in enumerate(rows):
    differ = [a != b for a, b in zip(row, row[1:])]
    for place in range(3):
        across[place] += sum(differ[place::3])
    if y + 1 < height:
        down[y % 3] += sum(a != b for a, b in zip(row, rows[y + 1]))
if min(sum(across), sum(down)) < 20000:
    print("flat")
    sys.exit(0)
pairs_across = [len(range(place, width - 1, 3)) * height for place in range(3)]
pairs_down = [len(range(place, height - 1, 3)) * width for place in range(3)]
ratio = lambda counts, pairs: max(c / p for c, p in zip(counts, pairs)) / max(min(c / p for c, p in zip(counts, pairs)), 1e-9)
print("%.2f" % max(ratio(across, pairs_across), ratio(down, pairs_down)))
' "$(identify -format '%w' "$1")"
}
# full_detail OUTPUT MODE: the output is read back at its mode's size, and
# of seven shots of it a second apart (other images) that show enough of
# an image, the middle one's trace is at most 1.12 (a picture of 4 pixels
# on 3 gives 1.2 to 15, most often about 2; the middle one of its shots
# 1.3 to 2)
full_detail() {
    local size measure measures=()
    for _ in $(seq 15); do
        shot "$1" "$WORK/$1-detail.png"
        size=$(identify -format '%wx%h' "$WORK/$1-detail.png")
        [ "$size" = "$2" ] || fail "$1 is read back at $size, not at its mode's $2"
        measure=$(period3 "$WORK/$1-detail.png")
        [ "$measure" != flat ] && measures+=("$measure")
        [ ${#measures[@]} -ge 7 ] && break
        sleep 0.5
    done
    [ ${#measures[@]} -ge 7 ] || fail "$1 shows too little of an image to measure (${measures[*]})"
    middle=$(printf '%s\n' "${measures[@]}" | sort -n | sed -n 4p)
    awk -v m="$middle" 'BEGIN { exit !(m <= 1.12) }' ||
        fail "$1 shows a picture drawn 4 pixels on 3 (its neighbours differ by their place modulo 3: ${measures[*]})"
}

start_moiray /s
sleep 2
running || fail "moiray ended at start (exit code $(wait "$MOIRAY_PID"; echo $?))"
expect_moving HEADLESS-1 30
expect_moving HEADLESS-2 30
full_detail HEADLESS-1 1200x900
full_detail HEADLESS-2 900x600

# an output of scale 1 comes: it gets its part
as_user swaymsg create_output >/dev/null || fail "sway made no HEADLESS-3"
sleep 1
running || fail "moiray ended as an output came (exit code $(wait "$MOIRAY_PID"; echo $?))"
expect_moving HEADLESS-3 30
expect_moving HEADLESS-1 30
kill -TERM "$MOIRAY_PID"
wait_exit 3
[ "$EXIT_CODE" -eq 143 ] || fail "moiray ended with exit code $EXIT_CODE on SIGTERM, not by the signal"
grep -v '^$' "$WORK/moiray.err" && fail "moiray wrote to stderr"
echo "PASS"
