# Without a display the program says so, points to moiray-render and ends
# with exit code 1.
. "$(dirname "$0")/common.bash"

for setting in "env -u DISPLAY -u WAYLAND_DISPLAY" "env -u WAYLAND_DISPLAY DISPLAY=:59999"; do
    MOIRAY_WINDIR="$WORK" $setting "$MOIRAY" /s >"$WORK/out" 2>"$WORK/err"
    code=$?
    [ "$code" -eq 1 ] || fail "exit code $code without a display ($setting)"
    grep -q '^moiray: no display' "$WORK/err" || fail "no \"moiray: no display\" on standard error ($setting): $(head -c 200 "$WORK/err")"
    grep -q 'moiray-render' "$WORK/err" || fail "no pointer to moiray-render ($setting)"
    [ ! -s "$WORK/out" ] || fail "output on standard output ($setting)"
done
