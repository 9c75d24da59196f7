# Shared by the Wayland window tests: sway, headless, with outputs the
# test configures, run under a user id of the test's own (sway refuses to
# run as root; the id has no account, so nothing on the machine changes),
# the programs copied where that user can read them, a virtual pointer of
# the test's own (wayland_pointer), and screenshots by grim. Each test sets
# SWAY_OUTPUTS (sway configuration lines), HEADLESS_OUTPUTS (how many outputs
# sway starts with, 2 unless set) and the layout's LAYOUT_W and
# LAYOUT_H, then sources this file with the path of the moiray program as
# its first argument.
set -u

MOIRAY=${1:?usage: bash $0 path/to/moiray}
: "${SWAY_OUTPUTS:?the test sets SWAY_OUTPUTS}" "${LAYOUT_W:?}" "${LAYOUT_H:?}"
BUILD=$(dirname "$MOIRAY")
for tool in sway swaybar grim wtype swayidle identify compare setpriv; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/deps.sh test)" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/moiray-wayland.XXXXXX")
chmod 755 "$WORK"
# an id that no account has and no process runs under, this run's alone:
# everything under it is this run's, and goes at the end
TEST_UID=$((61000 + RANDOM % 3000))
while getent passwd "$TEST_UID" >/dev/null || getent group "$TEST_UID" >/dev/null || pgrep -u "$TEST_UID" >/dev/null; do
    TEST_UID=$((61000 + RANDOM % 3000))
done
SWAY_PID=
MOIRAY_PID=
POINTER_PID=
IDLE_PID=

cleanup() {
    for pid in $MOIRAY_PID $IDLE_PID $POINTER_PID $SWAY_PID; do
        kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    pkill -KILL -u "$TEST_UID" 2>/dev/null # what they started (swaybar, a saver swayidle started)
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

# The fonts the programs see: the two families scripts/deps.sh installs,
# whatever else the machine has, so that the dialogs look the same anywhere.
cat >"$WORK/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/liberation</dir>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$WORK/home/fontconfig</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
EOF
chmod 644 "$WORK/fonts.conf"

# sway's sockets, found once it runs
SOCKET=
SWAYSOCK=
# as_user COMMAND...: run it as the test's user, in the compositor's session
# (exec'd, so that a "( as_user ... ) &" has the command's own pid)
as_user() {
    exec_as_user() {
        exec setpriv --reuid="$TEST_UID" --regid="$TEST_UID" --clear-groups -- env -i PATH=/usr/bin:/bin \
            HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" WAYLAND_DISPLAY="$SOCKET" \
            SWAYSOCK="$SWAYSOCK" MOIRAY_WINDIR="$WORK/home/windir" FONTCONFIG_FILE="$WORK/fonts.conf" "$@"
    }
    (exec_as_user "$@")
}
as_user_background() {
    (exec_as_user "$@") &
}

# the test's outputs, and a panel at the top
{
    echo "$SWAY_OUTPUTS"
    echo "xwayland disable"
    printf 'bar {\n    position top\n    font monospace 10\n}\n'
} >"$WORK/sway.conf"
chmod 644 "$WORK/sway.conf"
setpriv --reuid="$TEST_UID" --regid="$TEST_UID" --clear-groups -- env -i PATH=/usr/bin:/bin HOME="$WORK/home" \
    XDG_RUNTIME_DIR="$WORK/run" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS="${HEADLESS_OUTPUTS:-2}" WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$WORK/sway.conf" >"$WORK/sway.log" 2>&1 &
SWAY_PID=$!
for _ in $(seq 100); do
    for socket in "$WORK"/run/wayland-*; do [ -S "$socket" ] && SOCKET=$(basename "$socket"); done
    for socket in "$WORK"/run/sway-ipc.*.sock; do [ -S "$socket" ] && SWAYSOCK=$socket; done
    [ -n "$SOCKET" ] && as_user grim -o HEADLESS-1 - >"$WORK/ready.png" 2>"$WORK/grim.err" && break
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


# expect_moving OUTPUT [COLOURS]: the output shows a saver's image (at
# least COLOURS, 100 unless given, at some moment within 15 s: an image's
# first pass, in 16-pixel blocks, and some palettes show fewer for a while)
# whose colours move; the last shot is left in $WORK/OUTPUT.png.
expect_moving() {
    local count difference least=${2:-100}
    for _ in $(seq 30); do
        shot "$1" "$WORK/$1.png"
        count=$(colours "$WORK/$1.png")
        [ "$count" -ge "$least" ] && break
        sleep 0.5
    done
    [ "$count" -ge "$least" ] || fail "$1 shows $count colours, not a saver's image"
    sleep 0.4
    shot "$1" "$WORK/$1-later.png"
    difference=$(compare -metric AE "$WORK/$1.png" "$WORK/$1-later.png" null: 2>&1)
    # (a count past a million comes as 1.0794e+06)
    awk -v d="${difference%% *}" 'BEGIN { exit !(d > 1000) }' || fail "$1's colours do not move ($difference pixels differ)"
}
