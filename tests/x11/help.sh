# F1 in the change-password dialog of `moiray /c` run from the build tree:
# the page is the build's own copy (help/ beside the program), handed to
# xdg-open as one argument. A fake xdg-open on PATH records what it is given
# and ends as each case says; where no viewer starts, the dialog shows the
# system's message and stderr one line with the real cause.
. "$(dirname "$0")/common.bash"

export MOIRAY_DPI=96
unset MOIRAY_HELPDIR
BUILD=$(cd "$(dirname "$MOIRAY")" && pwd -P)
PAGE="$BUILD/help/control-9000.html"
[ -d "$BUILD/help" ] || fail "$BUILD/help is not a folder"
cmp -s "$(dirname "$0")/../../docs/help/control-9000.html" "$PAGE" || fail "$PAGE is not the build's copy of the page"
ENV=$(command -v env)
start_xvfb 640 480

# the fake viewers: VIEWER/xdg-open records its arguments in $WORK/args
# (one line each) and its own process id in $WORK/viewer.pid, then ends as
# $WORK/viewer.end says: "exit N", "block" (runs on, as xdg-open does
# while the browser it started is open) or "late N" (ends with N after a
# second, when the program has taken the viewer as started)
mkdir -p "$WORK/viewer" "$WORK/empty"
cat >"$WORK/viewer/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$WORK/args"
echo \$\$ >"$WORK/viewer.pid"
read -r how status <"$WORK/viewer.end"
[ "\$how" = block ] && exec $(command -v sleep) 30
[ "\$how" = late ] && $(command -v sleep) 1
exit "\$status"
EOF
chmod +x "$WORK/viewer/xdg-open"

stop_viewer() {
    if [ -s "$WORK/viewer.pid" ]; then
        kill -TERM "$(cat "$WORK/viewer.pid")" 2>/dev/null
    fi
    rm -f "$WORK/viewer.pid"
}
trap 'stop_viewer; cleanup' EXIT

snap() {
    screenshot "$WORK/screen.png"
    convert "$WORK/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}
# differing FILE: how many pixels of the window differ from FILE now (the
# caret's blink alone is a few dozen, a message box thousands)
differing() {
    snap "$WORK/now.png"
    compare -metric AE "$1" "$WORK/now.png" null: 2>&1
}

# help_case PATH HOW [PRESSES]: F1 (PRESSES times, once unless given) in the
# change-password dialog of a program whose PATH is PATH, the fake viewer
# ending as HOW says; sets DIFFERING (the pixels changed after the last F1:
# once a message shows, or 1.5 s after the viewer started, more than
# xdg-open's time to fail) and SAID (the program's lines about help on
# stderr).
help_case() {
    rm -f "$WORK/args" "$WORK/viewer.pid"
    echo "$2" >"$WORK/viewer.end"
    rm -rf "$WORK/windir"
    mkdir -p "$WORK/windir"
    pointer_at 3 3
    MOIRAY_STARTED=$(now_ms)
    MOIRAY_WINDIR="$WORK/windir" PATH="$1" "$ENV" --default-signal=INT "$MOIRAY" /c \
        >"$WORK/moiray.out" 2>"$WORK/moiray.err" &
    MOIRAY_PID=$!
    wait_window 5
    local window
    window=$(xdotool search --onlyvisible --pid "$MOIRAY_PID" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    pointer_at $((X + WIDTH / 2)) $((Y + HEIGHT - 5))
    sleep 0.5
    snap "$WORK/setup.png"
    xdotool key alt+p
    sleep 0.3
    xdotool key alt+s
    local deadline=$(($(now_ms) + 5000)) started=
    until [ "$(differing "$WORK/setup.png")" -gt 1000 ]; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "Alt+S did not open the change-password dialog ($2)"
        sleep 0.1
    done
    sleep 0.5
    snap "$WORK/dialog.png"
    local press
    for press in $(seq "${3:-1}"); do
        rm -f "$WORK/args"
        started=
        xdotool key F1
        # until a message box shows, or 1.5 s after the viewer started (three
        # times the time the program gives xdg-open to fail), or 6 s
        deadline=$(($(now_ms) + 6000))
        while :; do
            running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) after F1 ($2)"; }
            DIFFERING=$(differing "$WORK/dialog.png")
            [ "$DIFFERING" -gt 1000 ] && break
            [ -z "$started" ] && [ -f "$WORK/args" ] && started=$(now_ms)
            [ -n "$started" ] && [ $(($(now_ms) - started)) -gt 1500 ] && break
            [ "$(now_ms)" -lt "$deadline" ] || break
            sleep 0.1
        done
    done
    SAID=$(grep -a 'help' "$WORK/moiray.err")
    kill -KILL "$MOIRAY_PID" 2>/dev/null
    wait "$MOIRAY_PID" 2>/dev/null
    MOIRAY_PID=
    stop_viewer
}

# The page is handed over from the build tree; help shown needs no message.
for how in "exit 0" "block"; do
    help_case "$WORK/viewer" "$how"
    [ -f "$WORK/args" ] || fail "the viewer was not started ($how): $SAID"
    [ "$(cat "$WORK/args")" = "$PAGE" ] || fail "the viewer was given \"$(cat "$WORK/args")\", not $PAGE ($how)"
    [ "$DIFFERING" -lt 200 ] || fail "a message box showed although the viewer started ($how: $DIFFERING pixels changed)"
    [ -z "$SAID" ] || fail "stderr spoke of help although it was shown ($how): $SAID"
done

# A viewer that fails after the program took it as started: no message box,
# and its end said on stderr at the next request, once.
help_case "$WORK/viewer" "late 5" 2
[ "$DIFFERING" -lt 200 ] || fail "a message box showed for a viewer that was still running ($DIFFERING pixels changed)"
[ "$(printf '%s\n' "$SAID" | grep -c .)" -eq 1 ] || fail "not one line on stderr about the late end: $SAID"
grep -qF "xdg-open ended with exit status 5" <<<"$SAID" || fail "stderr does not say the late exit status: $SAID"

# No viewer: the system's message, and the cause in one line.
# case: PATH, how the viewer ends, what the line on stderr says
while IFS='|' read -r path how cause; do
    help_case "$path" "$how"
    [ "$DIFFERING" -gt 1000 ] || fail "no message box showed when help could not start ($how, $path)"
    [ "$(printf '%s\n' "$SAID" | grep -c .)" -eq 1 ] || fail "not one line on stderr about help ($how): $SAID"
    grep -qF -- "$cause" <<<"$SAID" || fail "stderr does not say \"$cause\" ($how): $SAID"
done <<EOF
$WORK/viewer|exit 4|xdg-open ended with exit status 4
$WORK/viewer|exit 3|xdg-open ended with exit status 3
$WORK/empty|exit 0|there is no xdg-open on PATH
EOF
exit 0
