# What the screen shows is the display, pixel for pixel, through each way
# the SDL back end presents: the palette in the window's colormap
# (MOIRAY_SDL_PRESENT=palette, which Xvfb takes although auto would not;
# also when another colormap takes its place: the window puts its own
# back), the shared memory
# of its own in true colour (the default under Xvfb and under a compositing
# manager, and MOIRAY_SDL_PRESENT=shm), SDL's window surface and SDL's 8-bit
# surface; after the first picture, a palette animation and a few new rows
# (x11_present_check, built beside moiray).
. "$(dirname "$0")/common.bash"

CHECK="$(dirname "$MOIRAY")/x11_present_check"
[ -x "$CHECK" ] || fail "$CHECK is missing (built with the tests)"
start_xvfb 640 480
MOIRAY_SDL_PRESENT=palette "$CHECK" colormap 2>"$WORK/moiray.err" || fail "the screen is not the display through the colormap"
MOIRAY_SDL_PRESENT=palette "$CHECK" truecolour --compositor 2>"$WORK/moiray.err" ||
    fail "the screen is not the display under a compositing manager"
for way in auto shm surface sdl-palette; do
    MOIRAY_SDL_PRESENT=$way "$CHECK" truecolour 2>"$WORK/moiray.err" || fail "the screen is not the display (MOIRAY_SDL_PRESENT=$way)"
done
