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
screenshot "$WORK/first.png"
sleep 0.5
screenshot "$WORK/second.png"
moved=$(compare -metric AE "$WORK/first.png" "$WORK/second.png" null: 2>&1 | cut -d' ' -f1)
[ "${moved%.*}" -gt 1000 ] || fail "the saver's colours do not move on the 30-bit screen ($moved pixels changed)"
kill -TERM "$MOIRAY_PID"
wait_exit 5
ended_by TERM "the saver"

start_moiray
deadline=$(($(now_ms) + 10000))
until screenshot "$WORK/setup.png" && [ "$(colours "$WORK/setup.png")" -ge 4 ]; do
    running || { wait "$MOIRAY_PID"; fail "the setup dialog ended (exit code $?)"; }
    [ "$(now_ms)" -lt "$deadline" ] || fail "the setup window shows $(colours "$WORK/setup.png") colours"
    sleep 0.1
done
for colour in white black '#C0C0C0'; do
    [ "$(convert "$WORK/setup.png" -fill black +opaque "$colour" -fill white -opaque "$colour" -format '%[fx:mean*w*h]' info:)" -gt 100 ] ||
        fail "the setup window shows no $colour"
done
kill -KILL "$MOIRAY_PID"
wait "$MOIRAY_PID" 2>/dev/null
MOIRAY_PID=
