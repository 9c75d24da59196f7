# `moiray /s` under valgrind's memcheck on the real screen for a minute:
# with Delay 0 and Tweak 1 it draws image after image and renews its
# palette every second, then a mouse move closes it. memcheck must find no
# invalid read or write, no use of an uninitialised value and no lost block
# (definitely or indirectly) anywhere but in the entries of valgrind.supp
# beside this script, which name blocks that the libraries under SDL keep.
# About 62 s here: the minute from the start, then the leak search at the
# exit.
. "$(dirname "$0")/common.bash"

command -v valgrind >/dev/null || fail "valgrind is not installed (scripts/deps.sh test)"
SUPPRESSIONS="$(dirname "$0")/valgrind.supp"
[ -r "$SUPPRESSIONS" ] || fail "$SUPPRESSIONS is missing"
RUN_SECONDS=60
export MOIRAY_DPI=96

start_xvfb 640 480
mkdir -p "$WORK/windir"
printf '[Screen Saver.Moiray]\nDelay=0\nTweak=1\n' >"$WORK/windir/control.ini"
pointer_at 100 100

# As start_moiray, with valgrind in front: its errors make the exit code 97,
# its report goes to valgrind.log (a child the program forks reports nothing).
MOIRAY_STARTED=$(now_ms)
MOIRAY_WINDIR="$WORK/windir" env --default-signal=INT \
    valgrind --tool=memcheck --error-exitcode=97 --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect --suppressions="$SUPPRESSIONS" --num-callers=30 \
    --child-silent-after-fork=yes --log-file="$WORK/valgrind.log" \
    "$MOIRAY" /s >"$WORK/moiray.out" 2>"$WORK/moiray.err" &
MOIRAY_PID=$!

# show_report WHAT: fail with WHAT and memcheck's findings.
show_report() {
    echo "--- memcheck's report (the errors, and the totals):" >&2
    grep -v -E '^==[0-9]+== *$' "$WORK/valgrind.log" | grep -E -A 25 \
        'Invalid|uninitialised|Uninitialised|Mismatched|overlap|definitely lost in|indirectly lost in|ERROR SUMMARY' |
        head -n 120 >&2
    fail "$1"
}

# Slow as the program is under memcheck, the first coarse pass covers the
# screen within half a minute.
wait_drawing 30 4
screenshot "$WORK/first.png"
remaining=$(( MOIRAY_STARTED + RUN_SECONDS * 1000 - $(now_ms) ))
while [ "$remaining" -gt 0 ]; do
    running || { wait "$MOIRAY_PID"; show_report "moiray ended (exit code $?) before the minute was over"; }
    sleep 1
    remaining=$(( MOIRAY_STARTED + RUN_SECONDS * 1000 - $(now_ms) ))
done
screenshot "$WORK/last.png"
differing=$(compare -metric AE "$WORK/first.png" "$WORK/last.png" null: 2>&1 | cut -d' ' -f1)
[ "${differing%.*}" -ge $((SCREEN_W * SCREEN_H / 10)) ] ||
    fail "only $differing pixels changed over the minute: the saver did not go on drawing"

xdotool mousemove 300 300
# the leak search at the exit takes a few seconds under memcheck
wait_exit 60
grep -q 'ERROR SUMMARY: 0 errors' "$WORK/valgrind.log" ||
    show_report "memcheck found errors (exit code $EXIT_CODE)"
[ "$EXIT_CODE" -eq 0 ] || show_report "moiray ended with exit code $EXIT_CODE after the mouse moved"
expect_blank
