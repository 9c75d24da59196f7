# The clipboard on a Wayland compositor (sway, headless): a text another
# client copied (wl-copy) is pasted into the setup dialog's preset box with
# Ctrl+V; selected and copied with Ctrl+C it is what another client pastes
# (wl-paste); pasted again from our own copy it doubles; saved as a preset,
# control.ini holds it in Windows-1252. A table of texts: plain ASCII, a
# Latin-1 letter and the euro sign (which Windows-1252 has at 0x80), and a
# letter the code page lacks (a question mark in its place).
SWAY_OUTPUTS="output HEADLESS-1 resolution 800x600 position 0 0 background #203040 solid_color"
HEADLESS_OUTPUTS=1
LAYOUT_W=800
LAYOUT_H=600
. "$(dirname "$0")/common.bash"
for tool in wl-copy wl-paste iconv; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh test)"
done

PROFILE="$WORK/home/windir/control.ini"
# setup_window: wait for the window to show the dialog's face.
setup_window() {
    for _ in $(seq 100); do
        shot HEADLESS-1 "$WORK/screen.png"
        [ "$(colours "$WORK/screen.png")" -ge 5 ] && return 0
        running || fail "moiray ended before its window showed"
        sleep 0.1
    done
    fail "the window does not show the dialog"
}
# what another client pastes now
pasted() { as_user wl-paste --no-newline 2>/dev/null; }
# the first saved preset's line, as UTF-8
saved() { sed -n 's/^SAVED_0=//p' "$PROFILE" 2>/dev/null | iconv -f WINDOWS-1252 -t UTF-8; }
# wait_for FUNCTION TEXT: until the function gives the text (10 s); 1 if it never does
wait_for() {
    for _ in $(seq 100); do
        [ "$("$1")" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# Ctrl or Shift held with a key, as a keyboard gives them: the modifier's
# own key (the dialogs' key state) and the modifiers (the keymap's state)
with_ctrl() { echo -M ctrl -P Control_L -k "$1" -p Control_L -m ctrl; }
with_shift() { echo -M shift -P Shift_L -k "$1" -p Shift_L -m shift; }

# copied (UTF-8), and as the dialog has it (what Windows-1252 has of it)
cases=(
    "Calm Sea|Calm Sea"
    "Café au lait €5|Café au lait €5"
    "Ωmega waves|?mega waves"
)
for entry in "${cases[@]}"; do
    copied=${entry%%|*} expected=${entry#*|}
    rm -f "$PROFILE"
    as_user wl-copy -- "$copied" || fail "wl-copy could not copy \"$copied\""
    [ "$(pasted)" = "$copied" ] || fail "wl-paste gives \"$(pasted)\" after wl-copy \"$copied\""
    start_moiray /c
    setup_window
    # One run of keys (sway gives the focus to the keyboard of the first
    # wtype alone): ten tabs from OK to the preset box, whose text is then
    # selected; Ctrl+V puts the clipboard's text in its place, and a "!"
    # after it; Shift+Home and Ctrl+C copy the line; End and Ctrl+V paste
    # our own copy after it; Tab and Space press Save Selection; Escape.
    # shellcheck disable=SC2046
    as_user_background wtype -s 300 $(for _ in $(seq 10); do echo -k Tab; done) $(with_ctrl v) -s 300 '!' \
        $(with_shift Home) $(with_ctrl c) -s 2000 -k End $(with_ctrl v) -s 300 -k Tab -k space -s 2000 -k Escape
    # what the box held, copied back out while it runs
    wait_for pasted "$expected!" ||
        fail "Ctrl+C in the preset box after pasting \"$copied\" put \"$(pasted)\" on the clipboard, not \"$expected!\""
    line="$expected!$expected! ..... [2,38,21,30,20,1,4]"
    wait_for saved "$line" || fail "the preset saved after pasting \"$copied\" is \"$(saved)\", not \"$line\""
    wait_exit 10
    [ "$EXIT_CODE" -eq 1 ] || fail "moiray /c ended with exit code $EXIT_CODE after Escape"
done
grep -v '^$' "$WORK/moiray.err" && fail "moiray wrote to stderr"
echo "PASS"
