# --fps (and -fps, as XScreenSaver's "Show frame rate" writes it): a small
# line in the top-left corner, white letters on a black box, with the frames
# and palette steps per second, drawn over what the program shows in each
# of its ways (full screen, a host's window, its own desktop window, SDL's
# 8-bit surface); the
# same corner without the option shows the picture.
. "$(dirname "$0")/common.bash"

start_xvfb 640 480
host_window 100 100 320 240

# corner_after ORIGIN ARGS...: the program run with ARGS; from 2.5 s after
# its start (a second of counting and a renewal of the line), the colours
# and the white pixels of the 100x11 corner at ORIGIN (+X+Y), in CORNER and
# WHITE, once they show the picture or the line.
corner_after() {
    local origin=$1
    shift
    pointer_at 5 475
    start_moiray "$@"
    sleep 2.5
    # on a busy machine the picture or the line may come later: up to 10 s
    # more for either
    local deadline=$(($(now_ms) + 10000))
    while :; do
        running || { wait "$MOIRAY_PID"; fail "moiray $* ended (exit code $?)"; }
        screenshot "$WORK/shot.png"
        CORNER=$(colours "$WORK/shot.png" "100x11$origin")
        WHITE=$(convert "$WORK/shot.png" -crop "100x11$origin" +repage -fill black +opaque white -fill white -opaque white \
            -format '%[fx:int(mean*w*h+0.5)]' info:)
        { [ "$CORNER" -gt 2 ] || { [ "$CORNER" -eq 2 ] && [ "$WHITE" -ge 100 ]; }; } && break
        [ "$(now_ms)" -lt "$deadline" ] || break
        sleep 0.2
    done
    kill -TERM "$MOIRAY_PID"
    wait_exit 5
}

# images one after another: the picture reaches the corner at once (the
# desktop window, 640x480, is the whole screen here)
mkdir -p "$WORK/windir"
printf '[Screen Saver.Moiray]\nDelay=0\nEffect=0\n' >"$WORK/windir/control.ini"
for way in "/s|+0+0" "-root -window-id $WINDOW_ID|+100+100" "--window|+0+0"; do
    args=${way%|*} origin=${way#*|}
    # shellcheck disable=SC2086
    corner_after "$origin" --fps $args
    [ "$CORNER" -eq 2 ] && [ "$WHITE" -ge 100 ] ||
        fail "moiray --fps $args: the corner shows $CORNER colours, $WHITE white pixels, not the line"
    # shellcheck disable=SC2086
    corner_after "$origin" $args
    [ "$CORNER" -gt 2 ] || fail "moiray $args: the corner shows $CORNER colours without --fps"
done
corner_after +0+0 -fps /s
[ "$CORNER" -eq 2 ] && [ "$WHITE" -ge 100 ] || fail "moiray -fps /s: no line ($CORNER colours)"
# through SDL's 8-bit surface, which is the display itself
MOIRAY_SDL_PRESENT=sdl-palette corner_after +0+0 --fps /s
[ "$CORNER" -eq 2 ] && [ "$WHITE" -ge 100 ] || fail "MOIRAY_SDL_PRESENT=sdl-palette moiray --fps /s: no line ($CORNER colours)"
echo "--fps shows its line full screen, in a host's window and in a desktop window"
