# The password lock on a Wayland compositor that offers a session lock
# (ext-session-lock-v1, from sway 1.8 on; none in Debian 12 has it, so the
# compositor is the tests' own, wayland_lock_server). With protection on and
# a password stored, `moiray /s` locks the session and shows its image on
# the lock's surface; a wrong password leaves it locked; the right one lets
# it go and ends the saver with exit code 0. SIGTERM and SIGKILL end the
# saver but leave the session locked; a saver with no font for its prompt
# ends with exit code 1 and lets the lock it took go again; a compositor
# that will not lock makes it refuse with exit code 1 and a message.
set -u

MOIRAY=${1:?usage: bash $0 path/to/moiray}
BUILD=$(dirname "$MOIRAY")
SERVER=$BUILD/wayland_lock_server
STORE=$BUILD/x11_store_password
[ -x "$SERVER" ] || { echo "FAIL: $SERVER is not built" >&2; exit 1; }
[ -x "$STORE" ] || { echo "FAIL: $STORE is not built" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/moiray-lock.XXXXXX")
SERVER_PID=
MOIRAY_PID=
cleanup() {
    for pid in $MOIRAY_PID $SERVER_PID; do kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    exec 7>&- 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- the compositor said:" >&2
    cat "$WORK/server.out" >&2
    [ -s "$WORK/moiray.err" ] && { echo "--- moiray's standard error:" >&2; head -n 20 "$WORK/moiray.err" >&2; }
    exit 1
}

mkdir -p "$WORK/run" "$WORK/windir"
chmod 700 "$WORK/run"
export XDG_RUNTIME_DIR="$WORK/run" MOIRAY_WINDIR="$WORK/windir"
unset DISPLAY
mkfifo "$WORK/server.in"
"$SERVER" <"$WORK/server.in" >"$WORK/server.out" 2>"$WORK/server.err" &
SERVER_PID=$!
exec 7>"$WORK/server.in"
for _ in $(seq 100); do grep -q '^socket ' "$WORK/server.out" && break; sleep 0.05; done
grep -q '^socket ' "$WORK/server.out" || fail "the compositor did not start: $(cat "$WORK/server.err")"
export WAYLAND_DISPLAY=$(sed -n 's/^socket //p' "$WORK/server.out")
"$STORE" Secret7 || fail "the password could not be stored"

# said WORD [SECONDS]: wait until the compositor has said WORD as often as
# COUNT says (1 unless set)
said() {
    local count=${COUNT:-1}
    for _ in $(seq $((${2:-5} * 20))); do
        [ "$(grep -c "^$1" "$WORK/server.out")" -ge "$count" ] && return 0
        sleep 0.05
    done
    return 1
}
running() { kill -0 "$MOIRAY_PID" 2>/dev/null; }
start_moiray() {
    "$MOIRAY" /s >"$WORK/moiray.out" 2>"$WORK/moiray.err" &
    MOIRAY_PID=$!
}
wait_exit() {
    for _ in $(seq $(($1 * 20))); do running || break; sleep 0.05; done
    running && fail "moiray still runs after $1 s"
    wait "$MOIRAY_PID"
    EXIT_CODE=$?
    MOIRAY_PID=
}
run=0

# ---- locked; a wrong password keeps it so; the right one lets it go
run=$((run + 1))
start_moiray
COUNT=$run said locked || fail "the session was not locked"
COUNT=$run said frames 3 || fail "no image on the lock's surface"
sleep 0.5
echo "type x" >&7 # the first key opens the prompt
sleep 0.5
echo "type wrong7" >&7
echo "key return" >&7
sleep 0.7
echo "key return" >&7 # the notice's OK
sleep 0.5
running || fail "a wrong password ended the saver"
grep -q '^unlocked' "$WORK/server.out" && fail "a wrong password unlocked the session"
echo "type x" >&7
sleep 0.5
echo "type secret7" >&7
echo "key return" >&7
said unlocked || fail "the right password did not unlock the session"
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "the saver ended with exit code $EXIT_CODE after the right password"
COUNT=$run said 'gone open' || fail "the compositor was left locked after the right password"

# ---- SIGTERM and SIGKILL end the saver and leave the session locked
for signal in TERM KILL; do
    run=$((run + 1))
    start_moiray
    COUNT=$run said locked || fail "the session was not locked (SIG$signal run)"
    sleep 0.5
    kill -$signal "$MOIRAY_PID"
    wait "$MOIRAY_PID" 2>/dev/null
    MOIRAY_PID=
    COUNT=$((run - 1)) said 'gone locked' || fail "SIG$signal: the session did not stay locked"
done
[ "$(grep -c '^unlocked' "$WORK/server.out")" -eq 1 ] || fail "a signal unlocked the session"

# ---- no font for the prompt (an empty fontconfig): the saver could never
# ask for the password, so it ends with exit code 1 and one line, and the
# lock the back end took as the platform started is let go again
run=$((run + 1))
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$WORK/no-fonts.conf"
export FONTCONFIG_FILE="$WORK/no-fonts.conf"
start_moiray
wait_exit 5
unset FONTCONFIG_FILE
[ "$EXIT_CODE" -eq 1 ] || fail "without a font the saver ended with exit code $EXIT_CODE, not 1"
[ "$(wc -l <"$WORK/moiray.err")" -eq 1 ] && grep -q 'password prompt cannot be shown (no usable font' "$WORK/moiray.err" ||
    fail "without a font stderr does not say why in one line"
COUNT=2 said unlocked || fail "without a font the session was left locked"
COUNT=2 said 'gone open' || fail "without a font the compositor was left locked"

# ---- a compositor that will not lock: no saver, exit code 1, a message
echo refuse >&7
sleep 0.2
start_moiray
wait_exit 5
[ "$EXIT_CODE" -eq 1 ] || fail "the saver ended with exit code $EXIT_CODE when the lock was refused, not 1"
grep -q 'would not lock the session' "$WORK/moiray.err" || fail "no word of the refused lock"
echo quit >&7
echo "PASS"
