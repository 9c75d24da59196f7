# What the screen shows is the display, pixel for pixel, through each way
# the SDL back end presents: the shared memory of its own (the default on a
# local X server), SDL's window surface and SDL's 8-bit surface; after the
# first picture, a palette animation and a few new rows
# (x11_present_check, built beside moiray).
. "$(dirname "$0")/common.bash"

CHECK="$(dirname "$MOIRAY")/x11_present_check"
[ -x "$CHECK" ] || fail "$CHECK is missing (built with the tests)"
start_xvfb 640 480
for way in "" surface palette; do
    MOIRAY_SDL_PRESENT=$way "$CHECK" 2>"$WORK/moiray.err" || fail "the screen is not the display (MOIRAY_SDL_PRESENT=$way)"
done
