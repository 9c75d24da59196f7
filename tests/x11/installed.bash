# Shared by the window tests that run Moiray as the desktop's screen savers
# run it, sourced after common.bash: the build installed into $WORK (as
# `DESTDIR=... cmake --install` makes it), a user for the daemons, and the
# processes below a daemon. Everything stays inside $WORK and the test's own
# Xvfb; the daemons are ended by the test's exit trap (end_daemon).

# install_build: installs the build that made $MOIRAY into $WORK/root and
# sets ROOT to the prefix inside it, INSTALLED to the installed moiray.
install_build() {
    local build prefix
    build=$(cd "$(dirname "$MOIRAY")" && pwd)
    prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
    [ -n "$prefix" ] || fail "no CMAKE_INSTALL_PREFIX in $build/CMakeCache.txt"
    DESTDIR="$WORK/root" cmake --install "$build" >"$WORK/install.log" 2>&1 ||
        fail "cmake --install failed: $(tail -n 3 "$WORK/install.log")"
    ROOT="$WORK/root$prefix"
    INSTALLED="$ROOT/bin/moiray"
    [ -x "$INSTALLED" ] || fail "the installation has no bin/moiray"
}

# as_user COMMAND...: runs COMMAND as the daemons' user. XScreenSaver
# launches no saver as root and reads nobody's ~/.xscreensaver from nobody's
# home whatever HOME says, so under root the daemons run with a user id that
# no account has (HOME is then what the test sets); otherwise as the caller.
DAEMON_UID=
pick_user() {
    if [ "$(id -u)" -ne 0 ]; then
        DAEMON_UID=$(id -u)
        return
    fi
    command -v setpriv >/dev/null || fail "setpriv is not installed (util-linux)"
    DAEMON_UID=64000
    while getent passwd "$DAEMON_UID" >/dev/null || getent group "$DAEMON_UID" >/dev/null; do
        DAEMON_UID=$((DAEMON_UID + 1))
    done
    # the user reaches the installed tree and its home inside $WORK
    chmod 755 "$WORK"
}
as_user() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid="$DAEMON_UID" --regid="$DAEMON_UID" --clear-groups -- "$@"
    else
        "$@"
    fi
}

# make_home: an empty home for the daemons' user, $WORK/home; sets HOME_DIR.
make_home() {
    HOME_DIR="$WORK/home"
    mkdir -p "$HOME_DIR"
    [ "$(id -u)" -ne 0 ] || chown "$DAEMON_UID:$DAEMON_UID" "$HOME_DIR"
}

# descendants PID: the processes below PID, one id a line.
descendants() {
    ps -e -o pid=,ppid= | awk -v top="$1" '
        { parent[$1] = $2 }
        END {
            for (p in parent) {
                for (q = parent[p]; q > 1; q = parent[q]) if (q == top) { print p; break }
            }
        }'
}

# alive PID: the process exists and is not a zombie.
alive() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    case "$state" in Z*) return 1 ;; esac
    return 0
}

# wait_moiray PARENT SECONDS: a moiray below PARENT runs; sets SAVER_PID.
wait_moiray() {
    local deadline=$(( $(now_ms) + $2 * 1000 )) p
    SAVER_PID=
    while :; do
        for p in $(descendants "$1"); do
            if [ "$(ps -o comm= -p "$p" 2>/dev/null)" = moiray ] && alive "$p"; then
                SAVER_PID=$p
                return 0
            fi
        done
        alive "$1" || fail "the daemon ended before it started moiray"
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# shows_moiray SECONDS: within SECONDS, a screenshot covered with colours
# (at least 4 in each quarter, 16 in all, as draws.sh asks of /s), and two
# screenshots 1 s apart that differ in a tenth of the pixels or more (the
# colours move).
shows_moiray() {
    local deadline=$(( $(now_ms) + $1 * 1000 )) differing pixels=$((SCREEN_W * SCREEN_H))
    until screenshot "$WORK/first.png" && covered "$WORK/first.png" 4 16; do
        [ "$(now_ms)" -lt "$deadline" ] ||
            fail "the screen is not covered with colours $1 s after the saver started ($(colours "$WORK/first.png") colours)"
        alive "$SAVER_PID" || fail "moiray ended before it drew anything"
        sleep 0.1
    done
    sleep 1
    screenshot "$WORK/second.png"
    alive "$SAVER_PID" || fail "moiray ended while it was being watched"
    differing=$(compare -metric AE "$WORK/first.png" "$WORK/second.png" null: 2>&1 | cut -d' ' -f1)
    [ "${differing%.*}" -ge $((pixels / 10)) ] ||
        fail "only $differing of $pixels pixels changed in 1 s: the colours do not move"
    SHOWN_COLOURS=$(colours "$WORK/second.png")
    SHOWN_DIFFERING=${differing%.*}
}

# in_host_window: the saver was handed a window (XSCREENSAVER_WINDOW in its
# environment, as the daemons set it) and has no window but that one (the
# windows that carry its process id). Sets HOST_WINDOW.
in_host_window() {
    local w
    HOST_WINDOW=$(tr '\0' '\n' <"/proc/$SAVER_PID/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
    [ -n "$HOST_WINDOW" ] || fail "the daemon handed moiray no XSCREENSAVER_WINDOW"
    for w in $(xdotool search --pid "$SAVER_PID" 2>/dev/null); do
        [ "$w" -eq "$((HOST_WINDOW))" ] ||
            fail "moiray has a window of its own ($(printf '0x%x' "$w")) besides the daemon's $HOST_WINDOW"
    done
}

# wait_gone PID SECONDS: the process has ended (or is a zombie) by then.
wait_gone() {
    local deadline=$(( $(now_ms) + $2 * 1000 ))
    while alive "$1"; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# end_daemon PID: ends the daemon and everything below it (the exit trap's
# part for a daemon a test started); by process id only.
end_daemon() {
    local pid=$1 below
    [ -n "$pid" ] || return 0
    below=$(descendants "$pid")
    kill -TERM "$pid" $below 2>/dev/null
    wait_gone "$pid" 3 || kill -KILL "$pid" 2>/dev/null
    for p in $below; do
        alive "$p" && kill -KILL "$p" 2>/dev/null
    done
    wait "$pid" 2>/dev/null
    return 0
}

# begin_desktop: what a daemon's test starts with: the build installed, the
# daemon's user and home, the test's own Xvfb with the pointer out of the
# way, and an exit trap that ends the daemon (DAEMON_PID, once started) and
# a moiray it left behind (SAVER_PID) before the rest.
DAEMON_PID=
SAVER_PID=
begin_desktop() {
    trap 'end_daemon "$DAEMON_PID"; [ -z "$SAVER_PID" ] || kill -KILL "$SAVER_PID" 2>/dev/null; cleanup' EXIT
    install_build
    pick_user
    make_home
    start_xvfb 640 480
    pointer_at 100 100
}
