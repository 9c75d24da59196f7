# The password lock on the real screen: with protection on and a password
# stored, `moiray /s` holds the keyboard and pointer grab, shows the prompt
# over the running saver on a key, refuses a wrong password (the notice,
# then the saver goes on) and the key combinations that would close or
# switch away (Alt+F4, Ctrl+Escape, Alt+Tab), and ends with exit code 0 on
# the right password typed in other case.
. "$(dirname "$0")/common.bash"

export MOIRAY_DPI=96
STORE="$(dirname "$MOIRAY")/x11_store_password"
[ -x "$STORE" ] || fail "$STORE is not built"
start_xvfb 640 480
mkdir -p "$WORK/windir"
MOIRAY_WINDIR="$WORK/windir" "$STORE" Secret7 || fail "the password could not be stored"
grep -q '^Password=\$y\$' "$WORK/windir/control.ini" || fail "no hash stored: $(cat "$WORK/windir/control.ini")"
grep -qi 'secret7' "$WORK/windir/control.ini" && fail "the password stands in control.ini"

# white_share GEOMETRY: the share (0 to 1) of white pixels in a region of the screen.
white_share() {
    screenshot "$WORK/shot.png"
    convert "$WORK/shot.png" -crop "$1" +repage -fill black +opaque white -fill white -opaque white \
        -colorspace gray -format '%[fx:mean]' info:
}
# prompt_shown: the middle of the screen, where the prompt stands, is mostly
# white. (A closed prompt leaves its picture until the saver draws over it,
# so only the first prompt can be seen coming this way.)
prompt_shown() { awk -v share="$(white_share 200x60+220+200)" 'BEGIN { exit !(share > 0.5) }'; }
expect_running() { running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) $1"; }; }

pointer_at 100 100
start_moiray /s
wait_drawing 5 4
grep -q grab "$WORK/moiray.err" && fail "the grab was refused: $(cat "$WORK/moiray.err")"

# a key brings the prompt; a wrong password the notice, whose OK ends both
xdotool key a
sleep 0.5
expect_running "on a key"
prompt_shown || fail "no prompt in the middle of the screen after a key"
cp "$WORK/shot.png" "$WORK/prompt.png"
xdotool type --delay 30 Secret8
xdotool key Return
sleep 0.5
expect_running "on a wrong password"
xdotool key Return
sleep 0.5
expect_running "after the notice"

# key combinations that would close or switch away
for combo in alt+F4 ctrl+Escape alt+Tab; do
    xdotool key "$combo"
    sleep 0.5
    expect_running "on $combo"
done
# Alt+F4's Alt brought a fresh prompt, Ctrl+Escape cancelled it and
# Alt+Tab's Alt brought another; the password in other case ends the saver
xdotool type --delay 30 sECRET7
xdotool key Return
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE after the right password"
expect_blank
