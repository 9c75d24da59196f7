# The clipboard on an X server (SDL's, in UTF-8): a text another program
# copied (xclip) is pasted into the setup dialog's preset box with Ctrl+V;
# selected and copied with Ctrl+C it is what another program pastes; pasted
# again from our own copy it doubles; saved as a preset, control.ini holds
# it in Windows-1252. A table of texts: plain ASCII, a Latin-1 letter and
# the euro sign (which Windows-1252 has at 0x80), and a letter the code
# page lacks (a question mark in its place).
. "$(dirname "$0")/common.bash"
for tool in xclip iconv; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh test)"
done
start_xvfb 800 600

PROFILE="$WORK/windir/control.ini"
# what another program pastes now
pasted() { timeout 2 xclip -o -selection clipboard 2>/dev/null; }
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

# copied (UTF-8), and as the dialog has it (what Windows-1252 has of it)
cases=(
    "Calm Sea|Calm Sea"
    "Café au lait €5|Café au lait €5"
    "Ωmega waves|?mega waves"
)
for entry in "${cases[@]}"; do
    copied=${entry%%|*} expected=${entry#*|}
    rm -f "$PROFILE"
    # xclip stays to serve its selection until another program takes it
    printf '%s' "$copied" | xclip -selection clipboard -i || fail "xclip could not copy \"$copied\""
    wait_for pasted "$copied" || fail "xclip pastes \"$(pasted)\" after copying \"$copied\""
    start_moiray /c
    wait_setup_face
    # ten tabs from OK to the preset box, whose text is then selected;
    # Ctrl+V puts the clipboard's text in its place, and a "!" after it;
    # Shift+Home and Ctrl+C copy the line
    # shellcheck disable=SC2046
    xdotool key --delay 30 $(for _ in $(seq 10); do echo Tab; done) ctrl+v exclam shift+Home ctrl+c
    wait_for pasted "$expected!" ||
        fail "Ctrl+C in the preset box after pasting \"$copied\" put \"$(pasted)\" on the clipboard, not \"$expected!\""
    # End and Ctrl+V paste our own copy after it; Tab and Space press Save
    # Selection
    xdotool key --delay 30 End ctrl+v Tab space
    line="$expected!$expected! ..... [2,38,21,30,20,1,4]"
    wait_for saved "$line" || fail "the preset saved after pasting \"$copied\" is \"$(saved)\", not \"$line\""
    xdotool key Escape
    wait_exit 10
    [ "$EXIT_CODE" -eq 1 ] || fail "moiray /c ended with exit code $EXIT_CODE after Escape"
done
grep -v '^$' "$WORK/moiray.err" && fail "moiray wrote to stderr"
echo "PASS"
