# The command line as hosts and people write it, read before any display is
# opened (no X server here: what is accepted goes on to find no display).
# Refused with a line on stderr and exit code 1: a word beginning with "--"
# that no option is, a saver form with words after it ("/s -root"), an
# option with a value that is not one. Accepted: the options every hack
# takes in both spellings, "--window-id=ID", the saver's settings; and a
# single-dash word that is no option keeps the old rule (the setup dialog).
. "$(dirname "$0")/common.bash"

# run WORDS...: the program without a display; sets CODE, OUT and ERR.
run() {
    MOIRAY_WINDIR="$WORK" env -u DISPLAY -u WAYLAND_DISPLAY -u XSCREENSAVER_WINDOW "$MOIRAY" "$@" \
        >"$WORK/out" 2>"$WORK/err"
    CODE=$?
    OUT=$(cat "$WORK/out")
    ERR=$(cat "$WORK/err")
}

# refused: the words, then the whole line the program must say
refused=(
    "--bogus|moiray: unrecognised option: --bogus"
    "--root --Bogus|moiray: unrecognised option: --Bogus"
    "--fps=1|moiray: unrecognised option: --fps=1"
    "/c --bogus|moiray: unrecognised option: --bogus"
    "/s -root|moiray: \"/s\" takes nothing after it (\"-root\"); the options come before the mode"
    "S 5|moiray: \"S\" takes nothing after it (\"5\"); the options come before the mode"
    "/s --waves 9|moiray: --waves comes after \"/s\": options come before the mode"
    "--waves|moiray: --waves needs a number after it"
    "--waves nine --root|moiray: --waves \"nine\" is not a whole number (Number of Waves: 2 to 30)"
    "--rate=12x|moiray: --rate \"12x\" is not a whole number (Animation Rate: 1 to 100)"
    "--delay +5|moiray: --delay \"+5\" is not a whole number (Image Duration: 0 to 1000)"
    "--effect sparkle|moiray: --effect \"sparkle\" is not an effect (ramp, fade, smooth, coarse or random)"
    "--window-id=|moiray: --window-id \"\" is not an X window id (a number, or hex after 0x)"
    "--visual|moiray: --visual needs a visual's name after it"
)
for line in "${refused[@]}"; do
    words=${line%%|*}
    # shellcheck disable=SC2086
    run $words
    [ "$CODE" -eq 1 ] || fail "\"moiray $words\": exit code $CODE, not 1"
    [ "$ERR" = "${line#*|}" ] || fail "\"moiray $words\" said \"$ERR\", not \"${line#*|}\""
    [ -z "$OUT" ] || fail "\"moiray $words\" wrote to standard output: $OUT"
done

# accepted: each goes on to the display, which is not there
accepted=(
    "/s"
    "--fps --mono --install --visual default /s"
    "-fps -MONO -install -visual=TrueColor /s"
    "--waves 9 --effect fade --rate=100 --type 21 --delay 0 --tweak 1000 --shifted /s"
    "--no-shifted --waves 99 --rate -5 -effect=RANDOM /s"
    "/c"
    "-bogus"
    "anything at all"
)
for words in "${accepted[@]}"; do
    # shellcheck disable=SC2086
    run $words
    [ "$CODE" -eq 1 ] || fail "\"moiray $words\": exit code $CODE"
    case "$ERR" in
    "moiray: no display"*) ;;
    *) fail "\"moiray $words\" was not taken: $ERR" ;;
    esac
done

# a host's window, also as the = form names it (the next step needs X11)
for words in "--window-id=0x2a00007" "-window-id=44040199 /s" "--root --waves 9 --effect fade"; do
    # shellcheck disable=SC2086
    run $words
    [ "$CODE" -eq 1 ] || fail "\"moiray $words\": exit code $CODE"
    [ "$ERR" = "moiray: a host's window is an X11 window, and DISPLAY is not set" ] ||
        fail "\"moiray $words\" said \"$ERR\""
done
echo "${#refused[@]} lines refused with their message, ${#accepted[@]} taken"
