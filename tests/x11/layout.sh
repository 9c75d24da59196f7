# Text from the keyboard layout. On a German layout (setxkbmap de) a
# password of "C", "a", "f", an e acute typed through the dead acute key,
# Shift+7 ("/" there, "&" on a US keyboard), u umlaut and sharp s is set
# through the change-password dialog of `moiray /c`, and then ends
# `moiray /s` when typed at the prompt; the same keys without the accent do
# not. What reached the store is the Windows-1252 text of those characters:
# a preset named with the same keys (and AltGr+Q, "@") is kept as those
# bytes (AltGr+S, a long s that the code page lacks, rings the bell and is
# not typed), and a password
# stored directly from those bytes (x11_store_password) is opened by the
# same keys.
. "$(dirname "$0")/common.bash"

export MOIRAY_DPI=96
STORE="$(dirname "$MOIRAY")/x11_store_password"
[ -x "$STORE" ] || fail "$STORE is not built"
command -v setxkbmap >/dev/null || fail "setxkbmap is not installed (scripts/deps.sh test)"
start_xvfb 640 480
setxkbmap -layout de || fail "setxkbmap -layout de failed"
[ "$(setxkbmap -query | awk '$1 == "layout:" { print $2 }')" = de ] ||
    fail "the server's layout is not German: $(setxkbmap -query | tr '\n' ' ')"
start_bell_watch 120
rang_since() { [ "$(bells)" -gt "$1" ]; }
PROFILE="$WORK/windir/control.ini"
TEXT=$'Caf\xe9/\xfc\xdf' # the password in Windows-1252

# wait_for SECONDS WHAT COMMAND...: poll until COMMAND succeeds.
wait_for() {
    local deadline=$(($(now_ms) + $1 * 1000)) what=$2
    shift 2
    until "$@"; do
        running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) while waiting for $what"; }
        [ "$(now_ms)" -lt "$deadline" ] || fail "no $what"
        sleep 0.05
    done
}
# the window's picture, and whether it differs from an earlier one
snap() {
    screenshot "$WORK/screen.png"
    convert "$WORK/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}
changed_from() {
    snap "$WORK/now.png"
    [ "$(compare -metric AE "$1" "$WORK/now.png" null: 2>&1)" != 0 ]
}
# the middle of the screen, where the unlock prompt stands, is mostly white
prompt_shown() {
    screenshot "$WORK/shot.png"
    awk -v share="$(convert "$WORK/shot.png" -crop 200x60+220+200 +repage -fill black +opaque white \
        -fill white -opaque white -colorspace gray -format '%[fx:mean]' info:)" 'BEGIN { exit !(share > 0.5) }'
}
preset_kept() { grep -aq "^SAVED_0=$TEXT@ ..... \[" "$PROFILE" 2>/dev/null; }
password_kept() { grep -q '^Password=.' "$PROFILE" 2>/dev/null; }

type_password() { xdotool key --delay 40 shift+c a f dead_acute e shift+7 udiaeresis ssharp; }
type_without_accent() { xdotool key --delay 40 shift+c a f e shift+7 udiaeresis ssharp; }
expect_running() { running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) $1"; }; }

# ---- moiray /c: a preset named with the keys, then the password --------------
pointer_at 3 3
start_moiray /c
wait_window 5
window=$(xdotool search --onlyvisible --pid "$MOIRAY_PID" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
sleep 0.5
# the preset box's field (dialog units 9,111 of a 289 by 187 dialog), a
# click into it and the keys; Tab goes on to "Save Selection"
pointer_at $((X + WIDTH * 30 / 289)) $((Y + HEIGHT * 116 / 187))
xdotool click 1
sleep 0.3
type_password
xdotool key ISO_Level3_Shift+q # AltGr+Q: "@"
# AltGr+S: the long s, which Windows-1252 lacks: refused with the bell
rung=$(bells)
xdotool key ISO_Level3_Shift+s
wait_for 5 "bell for the long s" rang_since "$rung"
xdotool key Tab space
deadline=$(($(now_ms) + 5000))
until preset_kept; do
    expect_running "with the preset typed"
    [ "$(now_ms)" -lt "$deadline" ] ||
        fail "the preset is not kept under the Windows-1252 name: $(grep -a SAVED_ "$PROFILE" 2>/dev/null | od -c | head -n 3)"
    sleep 0.05
done

# keys go to the window under the pointer (there is no window manager)
pointer_at $((X + WIDTH / 2)) $((Y + HEIGHT - 5))
snap "$WORK/before.png"
xdotool key alt+p
wait_for 5 '"Password Protected" checked by Alt+P' changed_from "$WORK/before.png"
snap "$WORK/before.png"
xdotool key alt+s
wait_for 5 "change-password dialog after Alt+S" changed_from "$WORK/before.png"
sleep 0.3
type_password
xdotool key Tab
type_password
xdotool key Return
wait_for 5 "password stored by the change-password dialog" password_kept
sleep 0.3
xdotool key Return
wait_exit 5
grep -qx 'PWProtected=1' "$PROFILE" || fail "protection was not written: $(cat "$PROFILE")"

# ---- moiray /s: the keys without the accent do not open it, the keys do ----
unlock_with() {
    pointer_at 100 100
    start_moiray /s
    wait_drawing 5 4
    xdotool key a # brings the prompt; its character is not typed into it
    wait_for 5 "unlock prompt after a key" prompt_shown
}
unlock_with
type_without_accent
xdotool key Return
sleep 0.7
expect_running "on the password without its accent"
xdotool key Return # the notice's OK
sleep 0.5
expect_running "after the notice"
xdotool key a
sleep 0.5
type_password
xdotool key Return
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray /s ended with exit code $EXIT_CODE after the password"

# ---- the same keys open a password stored from the Windows-1252 bytes ---------
rm -rf "$WORK/windir"
mkdir -p "$WORK/windir"
MOIRAY_WINDIR="$WORK/windir" "$STORE" "$TEXT" || fail "the password could not be stored"
unlock_with
type_password
xdotool key Return
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "the keys did not open the password stored as Windows-1252 (exit code $EXIT_CODE)"
