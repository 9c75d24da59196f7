# The saver on a Wayland compositor of its own: sway, headless, with two
# outputs side by side, run under a user id of the test's own (sway refuses
# to run as root; the id has no account, so nothing on the machine changes).
# `moiray /s` covers both outputs with moving colours over the panel; a key,
# a pointer move of more than 3 pixels, a click and SIGTERM end it with exit
# code 0; the pointer in the layout's bottom-right corner at start ends it at
# once; swayidle starts it; a protected saver refuses, since this
# compositor offers no session lock, with exit code 1, the message, and
# nothing shown.
set -u

MOIRAY=${1:?usage: bash $0 path/to/moiray}
BUILD=$(dirname "$MOIRAY")
for tool in sway swaybar grim wtype swayidle identify compare setpriv; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/deps.sh test)" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/moiray-wayland.XXXXXX")
chmod 755 "$WORK"
# an id that no account has
TEST_UID=61234
while getent passwd "$TEST_UID" >/dev/null || getent group "$TEST_UID" >/dev/null; do TEST_UID=$((TEST_UID + 1)); done
SWAY_PID=
MOIRAY_PID=
POINTER_PID=
IDLE_PID=

cleanup() {
    for pid in $MOIRAY_PID $IDLE_PID $POINTER_PID $SWAY_PID; do
        kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    exec 7>&- 2>/dev/null
    [ -n "${KEEP:-}" ] && cp -r "$WORK" /tmp/wl-keep; rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$WORK/moiray.err" ]; then
        echo "--- moiray's standard error:" >&2
        head -n 20 "$WORK/moiray.err" >&2
    fi
    [ -s "$WORK/sway.log" ] && { echo "--- sway's last lines:" >&2; tail -n 5 "$WORK/sway.log" >&2; }
    exit 1
}

# The programs where the test's user can read them, its runtime folder and
# profile folder its own.
mkdir -p "$WORK/bin" "$WORK/run" "$WORK/home/windir"
cp "$MOIRAY" "$BUILD/wayland_pointer" "$WORK/bin/"
cp "$BUILD/x11_store_password" "$WORK/bin/" 2>/dev/null
chmod -R a+rX "$WORK/bin"
chown -R "$TEST_UID:$TEST_UID" "$WORK/run" "$WORK/home"
chmod 700 "$WORK/run"

# sway's sockets, found once it runs
SOCKET=
SWAYSOCK=
# as_user COMMAND...: run it as the test's user, in the compositor's session
# (exec'd, so that a "( as_user ... ) &" has the command's own pid)
as_user() {
    exec_as_user() {
        exec setpriv --reuid="$TEST_UID" --regid="$TEST_UID" --clear-groups -- env -i PATH=/usr/bin:/bin \
            HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" WAYLAND_DISPLAY="$SOCKET" \
            SWAYSOCK="$SWAYSOCK" MOIRAY_WINDIR="$WORK/home/windir" "$@"
    }
    (exec_as_user "$@")
}
as_user_background() {
    (exec_as_user "$@") &
}

# Two outputs side by side, 640x480 and 800x600, and a panel at the top.
LAYOUT_W=1440
LAYOUT_H=600
cat >"$WORK/sway.conf" <<'EOF'
output HEADLESS-1 resolution 640x480 position 0 0 background #203040 solid_color
output HEADLESS-2 resolution 800x600 position 640 0 background #203040 solid_color
bar {
    position top
    status_command echo panel
}
EOF
chmod 644 "$WORK/sway.conf"
setpriv --reuid="$TEST_UID" --regid="$TEST_UID" --clear-groups -- env -i PATH=/usr/bin:/bin HOME="$WORK/home" \
    XDG_RUNTIME_DIR="$WORK/run" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=2 WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$WORK/sway.conf" >"$WORK/sway.log" 2>&1 &
SWAY_PID=$!
for _ in $(seq 100); do
    for socket in "$WORK"/run/wayland-*; do [ -S "$socket" ] && SOCKET=$(basename "$socket"); done
    for socket in "$WORK"/run/sway-ipc.*.sock; do [ -S "$socket" ] && SWAYSOCK=$socket; done
    [ -n "$SOCKET" ] && as_user grim -o HEADLESS-2 - >"$WORK/ready.png" 2>"$WORK/grim.err" && break
    kill -0 "$SWAY_PID" 2>/dev/null || fail "sway did not start"
    sleep 0.1
done
[ -s "$WORK/ready.png" ] || fail "sway's outputs cannot be read back"
sleep 0.5
as_user grim -o HEADLESS-1 - >"$WORK/desktop.png" # the desktop as it is without the saver

# the test's pointer, driven by lines on descriptor 7
mkfifo "$WORK/pointer.in"
(exec_as_user "$WORK/bin/wayland_pointer" <"$WORK/pointer.in" >"$WORK/pointer.out" 2>&1) &
POINTER_PID=$!
exec 7>"$WORK/pointer.in"
pointer() {
    local before
    before=$(grep -c '^ok' "$WORK/pointer.out")
    echo "$*" >&7
    for _ in $(seq 50); do
        [ "$(grep -c '^ok' "$WORK/pointer.out")" -gt "$before" ] && return 0
        sleep 0.05
    done
    fail "the test's pointer did not answer \"$*\": $(cat "$WORK/pointer.out")"
}
for _ in $(seq 50); do grep -q ready "$WORK/pointer.out" && break; sleep 0.05; done
grep -q ready "$WORK/pointer.out" || fail "the test's pointer did not start: $(cat "$WORK/pointer.out")"

start_moiray() {
    as_user_background "$WORK/bin/moiray" "$@" >"$WORK/moiray.out" 2>"$WORK/moiray.err"
    MOIRAY_PID=$!
}
running() { kill -0 "$MOIRAY_PID" 2>/dev/null; }
# wait_exit SECONDS: EXIT_CODE, or a failure when it runs on
wait_exit() {
    local waited=0
    while running && [ "$waited" -lt $(($1 * 20)) ]; do
        sleep 0.05
        waited=$((waited + 1))
    done
    running && fail "moiray still runs after $1 s"
    wait "$MOIRAY_PID"
    EXIT_CODE=$?
    MOIRAY_PID=
}
colours() { identify -format '%k' "$1"; }
shot() { as_user grim -o "$1" - >"$2" || fail "grim could not read $1"; }
# a region of one output, so that the panel's strip can be looked at alone
top_strip() { convert "$1" -crop "${2}x24+0+0" +repage "$3"; }

# ---- both outputs covered, the colours moving, above the panel
pointer at 100 100 $LAYOUT_W $LAYOUT_H
start_moiray /s
sleep 2.5
running || fail "moiray ended at start (exit code $(wait "$MOIRAY_PID"; echo $?))"
for output in HEADLESS-1 HEADLESS-2; do
    # an image's first pass, in 16-pixel blocks, and some palettes show
    # fewer colours for a while
    for _ in $(seq 30); do
        shot $output "$WORK/$output-a.png"
        count=$(colours "$WORK/$output-a.png")
        [ "$count" -ge 100 ] && break
        sleep 0.5
    done
    [ "$count" -ge 100 ] || fail "$output shows $count colours, not a saver's image"
    sleep 0.4
    shot $output "$WORK/$output-b.png"
    difference=$(compare -metric AE "$WORK/$output-a.png" "$WORK/$output-b.png" null: 2>&1)
    [ "${difference%% *}" -gt 1000 ] || fail "$output's colours do not move ($difference pixels differ)"
done
width=$(identify -format '%w' "$WORK/HEADLESS-1-a.png")
top_strip "$WORK/HEADLESS-1-a.png" "$width" "$WORK/strip.png"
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
running || fail "moiray ended at start"
kill -TERM "$MOIRAY_PID"
wait_exit 3
[ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE on SIGTERM"

# ---- started by swayidle, ended by input
as_user_background swayidle -w timeout 1 "$WORK/bin/moiray /s" >"$WORK/swayidle.log" 2>&1
IDLE_PID=$!
started=
for _ in $(seq 60); do
    started=$(pgrep -u "$TEST_UID" -x moiray | head -n 1)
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
kill -0 "$started" 2>/dev/null && fail "the moiray that swayidle started did not end on a key"
kill -TERM "$IDLE_PID" && wait "$IDLE_PID" 2>/dev/null
IDLE_PID=
# and the one it may have started since
pkill -u "$TEST_UID" -x moiray 2>/dev/null
for _ in $(seq 40); do pgrep -u "$TEST_UID" -x moiray >/dev/null || break; sleep 0.05; done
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

echo "PASS"
