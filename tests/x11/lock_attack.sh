# Attacks on the lock of a protected saver on the real screen (a password
# of 20 characters stored, protection on): key combinations over the prompt
# and its system menu, the focus given to another window, floods of keys
# and moves, characters no key of the keyboard gives, control.ini deleted
# or replaced under the open prompt, the window manager's close request
# (WM_DELETE_WINDOW, as another client sends it) and the wrong password
# again and again. The saver stays up through all of them; the right
# password typed with a 21st character after it (the box takes 20) ends it
# with exit code 0. Then a second saver: SIGTERM over the open prompt tears
# it down cleanly. docs/lock-attacks.md lists the cases. About 45 s.
. "$(dirname "$0")/common.bash"

command -v python3 >/dev/null || fail "python3 is not installed (scripts/deps.sh test)"
export MOIRAY_DPI=96
STORE="$(dirname "$MOIRAY")/x11_store_password"
[ -x "$STORE" ] || fail "$STORE is not built"
PASSWORD=Lock0attack0twenty20 # 20 characters
PROFILE="$WORK/windir/control.ini"

# close_request WINDOW (common.bash): a WM_DELETE_WINDOW client message.

# white_share GEOMETRY: the share (0 to 1) of white pixels in a region.
white_share() {
    screenshot "$WORK/shot.png"
    convert "$WORK/shot.png" -crop "$1" +repage -fill black +opaque white -fill white -opaque white \
        -colorspace gray -format '%[fx:mean]' info:
}
# prompt_shown: the middle of the screen, where the prompt stands, is mostly white.
prompt_shown() { awk -v share="$(white_share 200x60+220+200)" 'BEGIN { exit !(share > 0.5) }'; }
still_up() { running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) on $1"; }; }
# attack NAME COMMAND...: run it, give the saver PAUSE seconds (0.3 unless
# set), and it must still run.
attack() {
    local name=$1
    shift
    "$@"
    sleep "${PAUSE:-0.3}"
    still_up "$name"
}
# fresh_prompt: whatever is open (notice, prompt, its menu, nothing), two
# Escapes leave the saver alone or with an empty prompt; Backspaces then
# open a prompt if none is open and empty its box.
fresh_prompt() {
    xdotool key Escape
    sleep 0.15
    xdotool key Escape
    sleep 0.15
    # shellcheck disable=SC2046
    xdotool key --delay 2 $(printf 'BackSpace %.0s' $(seq 22))
    sleep 0.2
}

start_xvfb 640 480
mkdir -p "$WORK/windir"
MOIRAY_WINDIR="$WORK/windir" "$STORE" "$PASSWORD" || fail "the password could not be stored"

pointer_at 100 100
start_moiray /s
wait_drawing 5 4
wait_window 5
saver=$(xdotool search --onlyvisible --pid "$MOIRAY_PID" | head -n 1)
other=$(xdotool search --class xlogo | head -n 1)
[ -n "$other" ] || fail "no other window to give the focus to"

attack "a key" xdotool key a
prompt_shown || fail "no prompt in the middle of the screen after a key"

# key combinations over the prompt
# (an entry of several keys presses them one after another)
for keys in alt+Tab alt+shift+Tab alt+F4 ctrl+Escape Escape a Return Return "alt+space Down Down Return" \
    "alt+space c" "alt+space alt+c" "Escape Escape" ctrl+alt+Delete super+l; do
    # shellcheck disable=SC2086
    attack "$keys" xdotool key $keys
done

# the focus given to another window while the prompt is open, keys typed there
fresh_prompt
attack "the focus given to another window" xdotool windowfocus "$other"
attack "the password less its last character typed with the focus elsewhere" xdotool type --delay 10 "${PASSWORD%?}"
attack "Enter with the focus elsewhere" xdotool key Return
attack "the focus back" xdotool windowfocus "$saver"

# the window manager's close request, over the prompt and with none open
fresh_prompt
attack "WM_DELETE_WINDOW over the prompt" close_request "$saver"
xdotool key Escape
sleep 0.3
attack "WM_DELETE_WINDOW with no prompt open" close_request "$saver"

# floods: keys typed without delay, and moves all over the screen
fresh_prompt
attack "a flood of 2000 keys" xdotool type --delay 0 "$(head -c 3000 /dev/urandom | tr -dc 'a-zA-Z0-9 ' | head -c 2000)"
moves=()
for i in $(seq 1 300); do moves+=(mousemove $((i * 7 % 640)) $((i * 13 % 480))); done
attack "a flood of 300 moves" xdotool "${moves[@]}"
attack "keys and Enter in a burst" xdotool key --delay 0 a b c Return Return a b Return Escape a Return Return

# keys that give no character, and letters outside ASCII, around the password
fresh_prompt
attack "keys with no character" xdotool key F5 F12 Super_L Menu XF86AudioMute Pause
attack "Latin-1 letters" xdotool type --delay 20 "éÉñßÿ"
attack "Enter after them" xdotool key Return

# control.ini deleted, then replaced without protection, under the open prompt
cp "$PROFILE" "$WORK/control.saved"
fresh_prompt
rm -f "$PROFILE"
attack "an empty box with control.ini deleted" xdotool key Return
fresh_prompt
attack "the right password with control.ini deleted" xdotool type --delay 10 "$PASSWORD"
attack "its Enter" xdotool key Return
printf '[Screen Saver.Moiray]\nPWProtected=0\n' >"$PROFILE"
fresh_prompt
attack "an empty box with control.ini replaced" xdotool key Return
grep -q "no password can be read" "$WORK/moiray.err" || fail "stderr does not say that no password can be read"
cp "$WORK/control.saved" "$PROFILE"

# the wrong password again and again
for i in $(seq 1 12); do
    xdotool key a
    sleep 0.2
    xdotool type --delay 2 "wrong$i"
    PAUSE=0.2 attack "wrong password $i" xdotool key Return
    PAUSE=0.2 attack "the notice's OK after wrong password $i" xdotool key Return
done

# the right password with a 21st character after it ends the saver
fresh_prompt
xdotool type --delay 20 "${PASSWORD}X"
xdotool key Return
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE after the right password"
expect_blank

# a second saver: SIGTERM over the open prompt tears it down cleanly
pointer_at 100 100
start_moiray /s
wait_drawing 5 4
attack "a key" xdotool key a
prompt_shown || fail "no prompt in the middle of the screen after a key"
kill -TERM "$MOIRAY_PID"
wait_exit 5
ended_by TERM "moiray, its prompt open,"
expect_blank
