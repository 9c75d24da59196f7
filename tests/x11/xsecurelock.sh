# xsecurelock with XSECURELOCK_SAVER set to the installed Moiray shows
# Moiray's moving colours in its saver window, and when the test ends
# xsecurelock (SIGTERM) the moiray process is gone too. xsecurelock grabs
# the keyboard and the pointer and locks: it runs only on the test's own
# Xvfb, and the exit trap ends it whatever happens.
. "$(dirname "$0")/common.bash"
. "$(dirname "$0")/installed.bash"
command -v xsecurelock >/dev/null || fail "xsecurelock is not installed (scripts/deps.sh test)"

begin_desktop

HOME="$HOME_DIR" XSECURELOCK_SAVER="$INSTALLED" xsecurelock >"$WORK/xsecurelock.log" 2>&1 &
DAEMON_PID=$!
wait_moiray "$DAEMON_PID" 10 || fail "no moiray runs 10 s after xsecurelock started: $(tail -n 3 "$WORK/xsecurelock.log")"
# the saver is the installed program
[ "$(readlink -f "/proc/$SAVER_PID/exe")" = "$(readlink -f "$INSTALLED")" ] ||
    fail "the moiray that runs is $(readlink -f "/proc/$SAVER_PID/exe"), not the installed one"
shows_moiray 10
in_host_window

kill -TERM "$DAEMON_PID"
wait_gone "$DAEMON_PID" 10 || fail "xsecurelock still runs 10 s after SIGTERM"
wait "$DAEMON_PID" 2>/dev/null
DAEMON_PID=
wait_gone "$SAVER_PID" 10 || fail "moiray (pid $SAVER_PID) still runs 10 s after xsecurelock ended"
SAVER_PID=
sleep 0.5
expect_blank
echo "xsecurelock ran moiray: $SHOWN_COLOURS colours, $SHOWN_DIFFERING pixels changed in 1 s; it ended with xsecurelock, the screen blank again"
