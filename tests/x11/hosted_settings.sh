# The settings of a command line as XScreenSaver writes it ("moiray --root
# --effect fade", the daemon's XSCREENSAVER_WINDOW naming the window) reach
# the picture over control.ini's, and are not written back. The Fade effect
# puts every colour channel through an envelope that stays below half: no
# component of the picture rises above 127. control.ini says Smooth, whose
# colours reach full brightness: a run without the option shows components
# above 200, the run with it none above 127.
. "$(dirname "$0")/common.bash"

start_xvfb 640 480
host_window 20 20 300 200
REGION=300x200+20+20

mkdir -p "$WORK/windir"
# a new image every second, so that several palettes and images are seen
printf '[Screen Saver.Moiray]\nEffect=2\nDelay=1\nTweak=1\n' >"$WORK/windir/control.ini"
cp "$WORK/windir/control.ini" "$WORK/control.before"

# brightest ARGS...: a run in the host's window; BRIGHTEST is the highest
# colour component the window showed in 20 screenshots over 3 s once it drew.
brightest() {
    XSCREENSAVER_WINDOW=$WINDOW_ID start_moiray "$@"
    local deadline=$(( $(now_ms) + 5000 )) n
    until screenshot "$WORK/shot.png" && [ "$(colours "$WORK/shot.png" "$REGION")" -ge 8 ]; do
        running || { wait "$MOIRAY_PID"; fail "moiray $* ended (exit code $?) before it drew"; }
        [ "$(now_ms)" -lt "$deadline" ] || fail "moiray $* did not draw in the window"
        sleep 0.05
    done
    BRIGHTEST=0
    for n in $(seq 20); do
        screenshot "$WORK/shot.png"
        n=$(convert "$WORK/shot.png" -crop "$REGION" +repage -format '%[fx:int(255*maxima+0.5)]' info:)
        [ "$n" -le "$BRIGHTEST" ] || BRIGHTEST=$n
        sleep 0.15
    done
    kill -TERM "$MOIRAY_PID"
    wait_exit 5
    ended_by TERM "moiray $*"
}

brightest --root
[ "$BRIGHTEST" -gt 200 ] || fail "without options (control.ini: Smooth) the brightest component is $BRIGHTEST"
smooth=$BRIGHTEST
brightest --root --effect fade
[ "$BRIGHTEST" -le 127 ] || fail "with --effect fade a component reached $BRIGHTEST: the option did not reach the picture"
[ "$BRIGHTEST" -gt 0 ] || fail "with --effect fade the window stayed black"
cmp -s "$WORK/windir/control.ini" "$WORK/control.before" ||
    fail "the command line's setting was written to control.ini: $(cat "$WORK/windir/control.ini")"
echo "brightest component: $smooth with control.ini's Smooth, $BRIGHTEST with --effect fade; control.ini unchanged"
