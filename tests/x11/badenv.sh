# A variable set to a value the program does not take ends it at once with
# exit code 1 and a line naming the variable, before any window opens; the
# headless back end is not one of the program's.
. "$(dirname "$0")/common.bash"

for setting in MOIRAY_DEPTH=7 MOIRAY_DEPTH=8junk MOIRAY_SDL_PRESENT=bogus MOIRAY_DEBUG=yes MOIRAY_DPI=12 MOIRAY_DPI=96dpi \
    MOIRAY_BACKEND=headless MOIRAY_BACKEND=bogus; do
    name=${setting%%=*}
    MOIRAY_WINDIR="$WORK" env DISPLAY=:59999 "$setting" timeout 10 "$MOIRAY" /s >"$WORK/out" 2>"$WORK/err"
    code=$?
    [ "$code" -eq 1 ] || fail "exit code $code with $setting"
    grep -q "^moiray: $name=" "$WORK/err" || fail "no line naming $name with $setting: $(head -c 200 "$WORK/err")"
    grep -q 'no display' "$WORK/err" && fail "with $setting the display was tried before the variable was refused"
done
# the values the program takes pass the check (and then find no display)
for setting in MOIRAY_DEPTH=4 MOIRAY_DEPTH=24 MOIRAY_SDL_PRESENT=auto MOIRAY_SDL_PRESENT=palette MOIRAY_SDL_PRESENT=shm \
    MOIRAY_SDL_PRESENT=sdl-palette MOIRAY_DEBUG=present MOIRAY_DPI=192 MOIRAY_BACKEND=sdl; do
    MOIRAY_WINDIR="$WORK" env -u WAYLAND_DISPLAY DISPLAY=:59999 "$setting" timeout 10 "$MOIRAY" /s >"$WORK/out" 2>"$WORK/err"
    grep -q '^moiray: no display' "$WORK/err" || fail "$setting was refused: $(head -c 200 "$WORK/err")"
done
exit 0
