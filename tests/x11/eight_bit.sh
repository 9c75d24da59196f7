# On an 8-bit X server (PseudoColor, 256 colours at a time) the saver's
# pixels are its palette indices and the window's colormap of its own holds
# the palette: the saver window, a host's window (-root, whose colormap is
# the root's again afterwards) and the setup window all show their colours,
# and the saver's colours move. Where nothing can show the picture (a
# StaticGray window handed over, true colour asked of an 8-bit screen) the
# program says so and ends with exit code 1.
. "$(dirname "$0")/common.bash"

start_xvfb 640 480 8
[ "$(xdpyinfo | awk '/depth of root window/ {print $5}')" = 8 ] || fail "Xvfb's screen is not of 8 bits"
export MOIRAY_DEBUG=present
# A smooth, dark image may show few colours for as long as it lasts: a new
# image every second, and the Ramp effect, whose colours come up at once.
mkdir -p "$WORK/windir"
printf '[Screen Saver.Moiray]\nDelay=1\nEffect=0\n' >"$WORK/windir/control.ini"

# the saver: covered with colours, which move on while the picture stands
start_moiray /s
wait_drawing 10 8 32
grep -q "presentation: the saver window: 8-bit PseudoColor" "$WORK/moiray.err" ||
    fail "the saver window was not presented as 8-bit PseudoColor"
sleep 1.5
colours_move "on the 8-bit screen"
kill -TERM "$MOIRAY_PID"
wait_exit 5
ended_by TERM "the saver"

# on the root window, whose own colormap is put back at the end
root_colormap() { xwininfo -root | awk '/Colormap:/ {print $2}'; }
before=$(root_colormap)
start_moiray -root
wait_drawing 10 8 32
kill -TERM "$MOIRAY_PID"
wait_exit 5
[ "$(root_colormap)" = "$before" ] || fail "the root window's colormap is $(root_colormap) after -root, not $before"

# the setup dialog: its grey face, white fields, black text and dark shadows
start_moiray
wait_setup_face
grep -q "presentation: the setup window: 8-bit PseudoColor" "$WORK/moiray.err" ||
    fail "the setup window was not presented as 8-bit PseudoColor"
kill -KILL "$MOIRAY_PID"
wait "$MOIRAY_PID" 2>/dev/null
MOIRAY_PID=

# no way to show it: a clear line, exit code 1
host_window 0 0 320 240 StaticGray
while IFS='|' read -r depth args why; do
    # shellcheck disable=SC2086 # the arguments are words
    MOIRAY_DEPTH=$depth MOIRAY_WINDIR="$WORK/windir" timeout 10 "$MOIRAY" $args >"$WORK/out" 2>"$WORK/moiray.err"
    code=$?
    [ "$code" -eq 1 ] || fail "moiray $args (MOIRAY_DEPTH=$depth) ended with exit code $code where it cannot show its colours"
    grep -qF "$why" "$WORK/moiray.err" || fail "moiray $args (MOIRAY_DEPTH=$depth) did not say why it cannot show its colours"
done <<TABLE
8|-window-id $WINDOW_ID|the window is 8-bit StaticGray, in which the saver's colours cannot be shown
24|/s|the window is 8-bit PseudoColor, which shows 256 colours at a time, and MOIRAY_DEPTH=24 asks for true colour
TABLE
exit 0
