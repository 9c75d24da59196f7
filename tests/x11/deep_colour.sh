# On a screen of deep colour (depth 30: 10 bits a channel, as Xorg runs for
# such monitors) SDL's window surface shows only black, so the windows go
# through our own pixels, widened from XRGB: the screen shows the display's
# colours exactly (x11_present_check, comparing colours only, since the
# pixel values have 10 bits a channel), the saver covers the screen with
# moving colours, and the setup window shows its grey face, white fields
# and black text.
. "$(dirname "$0")/common.bash"

CHECK="$(dirname "$MOIRAY")/x11_present_check"
[ -x "$CHECK" ] || fail "$CHECK is missing (built with the tests)"
start_xvfb 640 480 30
[ "$(xdpyinfo | awk '/depth of root window/ {print $5}')" = 30 ] || fail "Xvfb's screen is not of 30 bits"
"$CHECK" truecolour --deep 2>"$WORK/moiray.err" || fail "the screen is not the display on a 30-bit screen"

export MOIRAY_DEBUG=present
# A smooth, dark image may show few colours for as long as it lasts: a new
# image every second, and the Ramp effect, whose colours come up at once.
mkdir -p "$WORK/windir"
printf '[Screen Saver.Moiray]\nDelay=1\nEffect=0\n' >"$WORK/windir/control.ini"
start_moiray /s
wait_drawing 10 16 100
grep -q "presentation: the saver window: true colour of 10 bits a channel in shared memory" "$WORK/moiray.err" ||
    fail "the saver window was not presented in 10 bits a channel: $(cat "$WORK/moiray.err")"
[ "$(grep -c presentation "$WORK/moiray.err")" -eq 1 ] || fail "the way of presentation was chosen more than once"
sleep 1.5
colours_move "on the 30-bit screen"
kill -TERM "$MOIRAY_PID"
wait_exit 5
ended_by TERM "the saver"

start_moiray
wait_setup_face
kill -KILL "$MOIRAY_PID"
wait "$MOIRAY_PID" 2>/dev/null
MOIRAY_PID=
