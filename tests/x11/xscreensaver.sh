# Debian's XScreenSaver runs the installed Moiray: a temporary home whose
# ~/.xscreensaver holds a few settings (mode "one", no fading) and the
# programs list moiray-xscreensaver-add added, with Moiray selected; the
# daemon on the test's own Xvfb; and
# `xscreensaver-command -activate` shows Moiray's moving colours;
# `xscreensaver-command -deactivate` ends the moiray process, which the daemon
# logs as a normal end by SIGTERM.
. "$(dirname "$0")/common.bash"
. "$(dirname "$0")/installed.bash"
for tool in xscreensaver xscreensaver-command; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh test)"
done

begin_desktop

# The daemon's settings: a saver at once when asked, no fading, no splash;
# then the add command puts Moiray in, and mode "one" selects its entry.
printf 'timeout:\t1:00:00\ncycle:\t\t0:00:00\nlock:\t\tFalse\nfade:\t\tFalse\nunfade:\t\tFalse\nsplash:\t\tFalse\nmode:\t\tone\n' \
    >"$HOME_DIR/.xscreensaver"
[ "$(id -u)" -ne 0 ] || chown "$DAEMON_UID:$DAEMON_UID" "$HOME_DIR/.xscreensaver"
as_user env HOME="$HOME_DIR" PATH="$ROOT/bin:$PATH" "$ROOT/bin/moiray-xscreensaver-add" >"$WORK/add.out" 2>&1 ||
    fail "moiray-xscreensaver-add failed: $(cat "$WORK/add.out")"
entry=$(sed -n 's/.* as entry \([0-9][0-9]*\)$/\1/p; s/.*added a programs list.*/0/p' "$WORK/add.out" | head -n 1)
[ -n "$entry" ] || fail "moiray-xscreensaver-add did not say where Moiray went: $(cat "$WORK/add.out")"
printf 'selected:\t%s\n' "$entry" >>"$HOME_DIR/.xscreensaver"

# XScreenSaver finds moiray on PATH, as after an installation to /usr/local.
as_user env HOME="$HOME_DIR" PATH="$ROOT/bin:$PATH" xscreensaver -no-splash -verbose \
    >"$WORK/xscreensaver.log" 2>&1 &
DAEMON_PID=$!
deadline=$(( $(now_ms) + 15000 ))
until xscreensaver-command -time >/dev/null 2>&1; do
    alive "$DAEMON_PID" || fail "xscreensaver ended at its start: $(tail -n 3 "$WORK/xscreensaver.log")"
    [ "$(now_ms)" -lt "$deadline" ] || fail "xscreensaver does not answer 15 s after its start"
    sleep 0.1
done

xscreensaver-command -activate >/dev/null 2>&1 || fail "xscreensaver-command -activate failed"
wait_moiray "$DAEMON_PID" 10 ||
    fail "no moiray runs 10 s after -activate: $(grep -E 'forked|launch|moiray' "$WORK/xscreensaver.log" | tail -n 3)"
grep -q "forked \"moiray --\{0,1\}root\"" "$WORK/xscreensaver.log" ||
    fail "xscreensaver did not run 'moiray -root': $(grep forked "$WORK/xscreensaver.log" | tail -n 1)"
shows_moiray 10
in_host_window

# -cycle: the daemon ends this copy by SIGTERM and starts the next, and
# logs the end it asked for as a normal one
first_pid=$SAVER_PID
xscreensaver-command -cycle >/dev/null 2>&1 || fail "xscreensaver-command -cycle failed"
wait_gone "$first_pid" 10 || fail "moiray (pid $first_pid) still runs 10 s after -cycle"
deadline=$(( $(now_ms) + 5000 ))
until grep -q "pid $first_pid (moiray) exited" "$WORK/xscreensaver.log"; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "xscreensaver logged no end of pid $first_pid: $(tail -n 3 "$WORK/xscreensaver.log")"
    sleep 0.1
done
grep "pid $first_pid (moiray) exited" "$WORK/xscreensaver.log" | grep -q "exited normally with SIGTERM" ||
    fail "xscreensaver logged: $(grep "pid $first_pid (moiray) exited" "$WORK/xscreensaver.log")"
wait_moiray "$DAEMON_PID" 10 || fail "no moiray runs 10 s after -cycle"

xscreensaver-command -deactivate >/dev/null 2>&1 || fail "xscreensaver-command -deactivate failed"
wait_gone "$SAVER_PID" 10 || fail "moiray (pid $SAVER_PID) still runs 10 s after -deactivate"
SAVER_PID=
# and the desktop is back: the black root and the pointer's holder
sleep 0.5
expect_blank
echo "xscreensaver ran moiray: $SHOWN_COLOURS colours, $SHOWN_DIFFERING pixels changed in 1 s; -deactivate ended it, the screen blank again"
