# The saver on a Wayland compositor of its own: sway, headless, with two
# outputs side by side, run under a user id of the test's own (sway refuses
# to run as root; the id has no account, so nothing on the machine changes).
# `moiray /s` covers both outputs with moving colours over the panel; a key,
# a pointer move of more than 3 pixels and a click end it with exit code 0,
# SIGTERM by the signal (after the clean-up); the pointer in the layout's bottom-right corner at start ends it at
# once; swayidle starts it; a protected saver refuses, since this
# compositor offers no session lock, with exit code 1, the message, and
# nothing shown; a back end asked for that cannot be had is a clear error;
# the compositor's end ends the saver with exit code 1 and a message.
# Two outputs side by side, 640x480 and 800x600.
SWAY_OUTPUTS="output HEADLESS-1 resolution 640x480 position 0 0 background #203040 solid_color
output HEADLESS-2 resolution 800x600 position 640 0 background #203040 solid_color"
LAYOUT_W=1440
LAYOUT_H=600
. "$(dirname "$0")/common.bash"
# a new image every second, and the Ramp effect, whose colours come up at
# once (a smooth, dark image may show few colours for as long as it lasts)
printf '[Screen Saver.Moiray]\nDelay=1\nEffect=0\n' >"$WORK/home/windir/control.ini"
chown "$TEST_UID:$TEST_UID" "$WORK/home/windir/control.ini"

# ---- both outputs covered, the colours moving, above the panel
pointer at 100 100 $LAYOUT_W $LAYOUT_H
start_moiray /s
sleep 2.5
running || fail "moiray ended at start (exit code $(wait "$MOIRAY_PID"; echo $?))"
for output in HEADLESS-1 HEADLESS-2; do expect_moving $output; done
width=$(identify -format '%w' "$WORK/HEADLESS-1.png")
top_strip "$WORK/HEADLESS-1.png" "$width" "$WORK/strip.png"
count=$(colours "$WORK/strip.png")
[ "$count" -ge 20 ] || fail "the panel's strip shows $count colours: the panel is above the saver"

# ---- a key ends it
as_user wtype -s 300 a
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE on a key"

# ---- a pointer move of more than 3 pixels ends it; of 2 pixels it does not
pointer at 300 300 $LAYOUT_W $LAYOUT_H
start_moiray /s
sleep 1.5
pointer by 2 0
sleep 0.5
running || fail "moiray ended on a move of 2 pixels"
pointer by 3 0
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE on a move"

# ---- a click ends it
start_moiray /s
sleep 1.5
pointer click 0
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE on a click"

# ---- the pointer in the layout's bottom-right corner at start
pointer at $((LAYOUT_W - 1)) $((LAYOUT_H - 1)) $LAYOUT_W $LAYOUT_H
start_moiray /s
wait_exit 3
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE with the pointer in the corner"
pointer at 300 300 $LAYOUT_W $LAYOUT_H

# ---- SIGTERM ends it
start_moiray /s
sleep 1.5
running || fail "moiray ended at start (exit code $(wait "$MOIRAY_PID"; echo $?))"
kill -TERM "$MOIRAY_PID"
wait_exit 3
# by the signal, after the clean-up: 128 + 15
[ "$EXIT_CODE" -eq 143 ] || fail "moiray ended with exit code $EXIT_CODE on SIGTERM, not by the signal"

# ---- started by swayidle, ended by input
as_user_background swayidle -w timeout 1 "$WORK/bin/moiray /s" >"$WORK/swayidle.log" 2>&1
IDLE_PID=$!
started=
for _ in $(seq 60); do
    started=$(pgrep -u "$TEST_UID" -f "^$WORK/bin/moiray /s" | head -n 1)
    [ -n "$started" ] && break
    sleep 0.1
done
[ -n "$started" ] || fail "swayidle did not start moiray: $(cat "$WORK/swayidle.log")"
sleep 1.5
as_user wtype -s 300 b
# (swayidle starts another one a second after the key: that one's pid differs)
for _ in $(seq 60); do
    kill -0 "$started" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$started" 2>/dev/null && fail "the moiray that swayidle started did not end on a key: $(pgrep -a -u "$TEST_UID")"
kill -TERM "$IDLE_PID" && wait "$IDLE_PID" 2>/dev/null
IDLE_PID=
# and the one it may have started since
pkill -u "$TEST_UID" -f "^$WORK/bin/moiray /s" 2>/dev/null
for _ in $(seq 40); do pgrep -u "$TEST_UID" -f "^$WORK/bin/moiray /s" >/dev/null || break; sleep 0.05; done
sleep 0.3

# ---- a protected saver: no session lock here, so it refuses and shows nothing
[ -x "$WORK/bin/x11_store_password" ] || fail "x11_store_password is not built"
as_user "$WORK/bin/x11_store_password" Secret7 || fail "the password could not be stored"
start_moiray /s
wait_exit 3
[ "$EXIT_CODE" -eq 1 ] || fail "a protected saver ended with exit code $EXIT_CODE, not 1"
grep -q 'no session lock' "$WORK/moiray.err" || fail "no word of the missing session lock"
grep -q swaylock "$WORK/moiray.err" || fail "swaylock is not named"
[ "$(wc -l <"$WORK/moiray.err")" -eq 1 ] || fail "more than one line on stderr"
shot HEADLESS-1 "$WORK/after.png"
# (the panel may mark its workspace otherwise: a few hundred pixels)
difference=$(compare -metric AE "$WORK/desktop.png" "$WORK/after.png" null: 2>&1)
[ "${difference%% *}" -lt 5000 ] || fail "something stays shown: $difference pixels differ from the desktop"

# ---- the back end asked for where it cannot be had: a clear error
for case in "wayland:WAYLAND_DISPLAY=no-such-socket" "bogus:"; do
    backend=${case%%:*} extra=${case#*:}
    # shellcheck disable=SC2086
    (exec_as_user env MOIRAY_BACKEND="$backend" $extra "$WORK/bin/moiray" /s >"$WORK/moiray.out" 2>"$WORK/moiray.err") &
    MOIRAY_PID=$!
    wait_exit 3
    [ "$EXIT_CODE" -eq 1 ] || fail "MOIRAY_BACKEND=$backend $extra ended with exit code $EXIT_CODE, not 1"
    grep -q 'MOIRAY_BACKEND' "$WORK/moiray.err" || fail "MOIRAY_BACKEND=$backend $extra: no word of why"
done

# ---- the compositor goes away: exit code 1 and a message
rm -f "$WORK/home/windir/control.ini"
start_moiray /s
sleep 1.5
running || fail "moiray ended at start"
kill -KILL "$SWAY_PID"
wait "$SWAY_PID" 2>/dev/null
SWAY_PID=
wait_exit 5
[ "$EXIT_CODE" -eq 1 ] || fail "moiray ended with exit code $EXIT_CODE as the compositor went, not 1"
grep -q 'connection to the Wayland compositor was lost' "$WORK/moiray.err" || fail "no word of the lost compositor"
echo "PASS"
