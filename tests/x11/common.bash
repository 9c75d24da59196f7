# Shared by the window tests: a private Xvfb, the program under it, input by
# xdotool, screenshots by ImageMagick. Each test sources this file with the
# path of the moiray program as its first argument; the helpers built with
# the tests (x11_screenshot and others) are looked for beside it.
#
# Everything a test starts is ended by the exit trap; failures print one line
# saying what went wrong and exit non-zero.

set -u

MOIRAY=${1:?usage: bash $0 path/to/moiray}
[ -x "$MOIRAY" ] || { echo "FAIL: $MOIRAY is not an executable program" >&2; exit 1; }
for tool in Xvfb xdotool xlogo import identify compare convert; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/deps.sh test)" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/moiray-x11.XXXXXX")
XVFB_PID=
HOLDER_PID=
MOIRAY_PID=
HOST_PIDS=() # the host windows of host_window
WATCH_PID=   # start_bell_watch's
SCREEN_W=640
SCREEN_H=480

cleanup() {
    local p
    for p in "${HOST_PIDS[@]}"; do kill -TERM "$p" 2>/dev/null; done
    if [ -n "$WATCH_PID" ] && kill -0 "$WATCH_PID" 2>/dev/null; then
        kill -TERM "$WATCH_PID" 2>/dev/null
        wait "$WATCH_PID" 2>/dev/null
    fi
    if [ -n "$MOIRAY_PID" ] && kill -0 "$MOIRAY_PID" 2>/dev/null; then
        kill -KILL "$MOIRAY_PID" 2>/dev/null
        wait "$MOIRAY_PID" 2>/dev/null
    fi
    if [ -n "$HOLDER_PID" ] && kill -0 "$HOLDER_PID" 2>/dev/null; then
        kill -TERM "$HOLDER_PID" 2>/dev/null
        wait "$HOLDER_PID" 2>/dev/null
    fi
    if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
        kill -TERM "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$WORK/moiray.err" ]; then
        echo "--- moiray's standard error:" >&2
        head -n 20 "$WORK/moiray.err" >&2
    fi
    exit 1
}

# Milliseconds on a monotonic-enough clock, for deadlines.
now_ms() { date +%s%3N; }

# start_xvfb [WIDTH HEIGHT [DEPTH]]: a server on a display number it picks
# itself, black root window (-br) so that what the saver leaves behind is
# visible, of 24 bits a pixel unless DEPTH says otherwise.
start_xvfb() {
    SCREEN_W=${1:-640}
    SCREEN_H=${2:-480}
    Xvfb -displayfd 3 -screen 0 "${SCREEN_W}x${SCREEN_H}x${3:-24}" -br -nolisten tcp -noreset \
        3>"$WORK/displayfd" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    await_server Xvfb "tail -n 3 $WORK/xvfb.log"
    hold_pointer
}

# await_server NAME WHY: the server started as XVFB_PID with -displayfd 3
# into $WORK/displayfd writes its number and a newline once it accepts
# connections; then DISPLAY is set and the server must answer. WHY is the
# command whose output says why a server that ended did not start.
await_server() {
    local deadline=$(( $(now_ms) + 15000 )) number=
    until [ "$(wc -l <"$WORK/displayfd")" -ge 1 ]; do
        kill -0 "$XVFB_PID" 2>/dev/null || fail "$1 did not start: $(eval "$2")"
        [ "$(now_ms)" -lt "$deadline" ] || break
        sleep 0.05
    done
    number=$(head -n 1 "$WORK/displayfd" | tr -dc 0-9)
    [ -n "$number" ] || fail "$1 did not report its display within 15 s"
    export DISPLAY=":$number"
    unset WAYLAND_DISPLAY
    deadline=$(( $(now_ms) + 15000 ))
    until xdotool getmouselocation >/dev/null 2>&1; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "$1 on $DISPLAY does not answer"
        sleep 0.05
    done
}

# hold_pointer: the servers ignore pointer warps (xdotool mousemove) while
# no client window is mapped, and put the pointer back in the middle when
# the last one goes. A black 1x1 window holds the pointer where the tests
# put it.
hold_pointer() {
    xlogo -geometry 1x1+0+0 -bg black -fg black >/dev/null 2>&1 &
    HOLDER_PID=$!
    local deadline=$(( $(now_ms) + 15000 ))
    until xdotool mousemove 3 3 >/dev/null 2>&1 && [ "$(xdotool getmouselocation 2>/dev/null | cut -d' ' -f1,2)" = "x:3 y:3" ]; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "the pointer cannot be moved on $DISPLAY"
        kill -0 "$HOLDER_PID" 2>/dev/null || fail "xlogo, which holds the pointer, did not start"
        sleep 0.05
    done
}

# start_two_heads WIDTH HEIGHT: a server whose screen is two heads of
# WIDTH x HEIGHT side by side, the left one primary; SCREEN_W and SCREEN_H
# are the whole area, HEAD_W and HEAD_H one head.
#
# SDL (2.26) makes one display of each connected RandR output that has a
# CRTC, at the CRTC's place, and looks neither at RandR 1.5 monitors nor at
# Xinerama. Xvfb has one output per screen: `xrandr --setmonitor` splits its
# screen for Xinerama and the window managers but SDL still sees one display,
# and Xvfb's +xinerama lays its screens on top of one another (both heads at
# 0,0), as separate screens do without it. The Xorg server with the dummy
# driver has real outputs (DUMMY0, DUMMY1, ...), each with its own CRTC, so
# the config below places two of them.
#
# Nothing of it reaches the host: its config, config directory (in place of
# /etc/X11/xorg.conf.d) and log are in $WORK; the dummy driver asks for no
# console, so the server switches no VT and sets no console mode
# (-novtswitch -sharevts keep it so should that change); it opens no input
# device: none is added on hotplug, and the core pointer and keyboard are
# "void" ones whose device file is a missing one in $WORK (without them the
# server would take the console keyboard and the mouse by default drivers;
# where the void driver is missing, as in Debian, the server's fallback
# driver finds no file to open); xdotool's events come through XTEST; it
# listens on no TCP port. Like Xvfb it has its socket and
# lock file in /tmp and compiles its keymap to a file of /var/lib/xkb that
# it removes at once.
start_two_heads() {
    HEAD_W=${1:?start_two_heads WIDTH HEIGHT}
    HEAD_H=${2:?start_two_heads WIDTH HEIGHT}
    SCREEN_W=$((2 * HEAD_W))
    SCREEN_H=$HEAD_H
    command -v Xorg >/dev/null || fail "Xorg is not installed (scripts/deps.sh test)"
    [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
        fail "the Xorg dummy driver is not installed (scripts/deps.sh test)"
    # one mode of the head's size at about 60 Hz, its clock no lower than
    # the dummy driver takes (11 MHz)
    local htotal=$((HEAD_W + 160)) vtotal=$((HEAD_H + 45)) clock
    clock=$((htotal * vtotal * 60 / 1000))
    [ "$clock" -ge 12000 ] || clock=12000
    local mode="${HEAD_W}x${HEAD_H}"
    local modeline="Modeline \"$mode\" $((clock / 1000)).$(printf %03d $((clock % 1000))) $HEAD_W $((HEAD_W + 16)) $((HEAD_W + 112)) $htotal $HEAD_H $((HEAD_H + 10)) $((HEAD_H + 12)) $vtotal"
    mkdir -p "$WORK/xorg.conf.d"
    echo "# instead of the host's /etc/X11/xorg.conf.d" >"$WORK/xorg.conf.d/empty.conf"
    cat >"$WORK/xorg.conf" <<EOF
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "AutoAddGPU" "false"
    Option "AutoBindGPU" "false"
    Option "DontVTSwitch" "true"
    Option "DontZap" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam $((SCREEN_W * SCREEN_H * 4 / 1024 + 1024))
    Option "Monitor-DUMMY0" "left"
    Option "Monitor-DUMMY1" "right"
EndSection
Section "Monitor"
    Identifier "left"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    $modeline
    Option "PreferredMode" "$mode"
    Option "Primary" "true"
    Option "Position" "0 0"
EndSection
Section "Monitor"
    Identifier "right"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    $modeline
    Option "PreferredMode" "$mode"
    Option "Enable" "true"
    Option "Position" "$HEAD_W 0"
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "left"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "$mode"
        Virtual $SCREEN_W $SCREEN_H
    EndSubSection
EndSection
Section "InputDevice"
    Identifier "no pointer"
    Driver "void"
    Option "Device" "$WORK/no-such-device"
EndSection
Section "InputDevice"
    Identifier "no keyboard"
    Driver "void"
    Option "Device" "$WORK/no-such-device"
EndSection
Section "ServerLayout"
    Identifier "layout"
    Screen "screen"
    InputDevice "no pointer" "CorePointer"
    InputDevice "no keyboard" "CoreKeyboard"
EndSection
EOF
    Xorg -displayfd 3 -config "$WORK/xorg.conf" -configdir "$WORK/xorg.conf.d" -logfile "$WORK/xorg.log" \
        -novtswitch -sharevts -nolisten tcp -noreset -br \
        3>"$WORK/displayfd" >"$WORK/xorg.out" 2>&1 &
    XVFB_PID=$!
    await_server Xorg "grep -h '(EE)' $WORK/xorg.log $WORK/xorg.out 2>/dev/null | head -n 3"
    # the two heads, as a client sees them
    local heads
    heads=$(xrandr --listmonitors | awk 'NR > 1 { print $3 }' | sed 's,/[0-9]*,,g' | tr '\n' ' ')
    [ "$heads" = "${mode}+0+0 ${mode}+${HEAD_W}+0 " ] || fail "Xorg on $DISPLAY has other heads than two of $mode: $heads"
    hold_pointer
}

# pointer_at X Y: move the pointer and make sure it is there.
pointer_at() {
    xdotool mousemove "$1" "$2"
    [ "$(xdotool getmouselocation | cut -d' ' -f1,2)" = "x:$1 y:$2" ] || fail "the pointer did not move to ($1, $2)"
}

# colourful_settings: control.ini in the profile directory gets Delay=1 and
# Effect=0 (beside what it holds, a stored password say): a new image every
# second, and the Ramp effect, whose colours come up at once. For the tests
# that count the saver's colours: a dark, smooth image on the default
# settings may show few colours for as long as it lasts (30 s).
colourful_settings() {
    local ini="$WORK/windir/control.ini"
    mkdir -p "$WORK/windir"
    if grep -q '^\[Screen Saver.Moiray\]' "$ini" 2>/dev/null; then
        sed -i '/^\[Screen Saver.Moiray\]/a Delay=1\nEffect=0' "$ini"
    else
        printf '[Screen Saver.Moiray]\nDelay=1\nEffect=0\n' >>"$ini"
    fi
    grep -qx "Effect=0" "$ini" && grep -qx "Delay=1" "$ini" || fail "the settings were not written: $(cat "$ini")"
}

# start_moiray ARGS...: the program with a fresh, empty profile directory.
start_moiray() {
    mkdir -p "$WORK/windir"
    MOIRAY_STARTED=$(now_ms)
    # A background job of a script starts with SIGINT ignored; the program
    # is to see it as it would when started from a terminal or a desktop.
    MOIRAY_WINDIR="$WORK/windir" env --default-signal=INT "$MOIRAY" "$@" >"$WORK/moiray.out" 2>"$WORK/moiray.err" &
    MOIRAY_PID=$!
}

running() { kill -0 "$MOIRAY_PID" 2>/dev/null; }

# ended_by SIGNAL: the program, after wait_exit, ended by that signal (TERM,
# INT) as Unix programs do after their clean-up, which the shell reports as
# exit code 128 + the signal's number.
ended_by() {
    local number
    number=$(kill -l "$1") || fail "no signal $1"
    [ "$EXIT_CODE" -eq $((128 + number)) ] ||
        fail "${2:-moiray} ended with exit code $EXIT_CODE after SIG$1, not by the signal (exit code $((128 + number)))"
}

# wait_exit SECONDS: wait for the program to end; sets EXIT_CODE and
# EXIT_AFTER_MS (since the call). Fails when it is still running then.
wait_exit() {
    local start deadline
    start=$(now_ms)
    deadline=$(( start + $1 * 1000 ))
    while running; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "moiray still runs $1 s after it should have ended"
        sleep 0.02
    done
    wait "$MOIRAY_PID"
    EXIT_CODE=$?
    EXIT_AFTER_MS=$(( $(now_ms) - start ))
    MOIRAY_PID=
}

# screenshot FILE: the whole screen as a display shows it, through the
# installed colormap (x11_screenshot, built beside moiray: the saver's
# window may hold palette indices, its colormap the colours).
SCREENSHOT="$(dirname "$MOIRAY")/x11_screenshot"
screenshot() {
    [ -x "$SCREENSHOT" ] || fail "$SCREENSHOT is missing (built with the tests)"
    "$SCREENSHOT" "$1" || fail "could not take a screenshot of $DISPLAY"
}

# colours FILE [GEOMETRY]: the number of distinct colours (of a region).
colours() {
    if [ $# -gt 1 ]; then
        convert "$1" -crop "$2" +repage -format %k info:
    else
        identify -format %k "$1"
    fi
}

# covered FILE MIN [TOTAL]: every quarter of the screen shows at least MIN
# colours (the saver's image reaches all of the screen, not only a part of
# it), and the whole screen at least TOTAL.
covered() {
    local file=$1 min=$2 total=${3:-0} hw=$((SCREEN_W / 2)) hh=$((SCREEN_H / 2)) n
    for origin in "+0+0" "+$hw+0" "+0+$hh" "+$hw+$hh"; do
        n=$(colours "$file" "${hw}x${hh}${origin}")
        [ "$n" -ge "$min" ] || return 1
    done
    [ "$(colours "$file")" -ge "$total" ]
}

# wait_drawing SECONDS MIN [TOTAL]: poll screenshots until the screen is
# covered (as above) or SECONDS have passed since the program's start;
# DRAWN_AFTER_MS is the time from the start to the screenshot that showed it.
wait_drawing() {
    local deadline=$(( MOIRAY_STARTED + $1 * 1000 )) taken
    while :; do
        running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) before it drew anything"; }
        taken=$(now_ms)
        screenshot "$WORK/drawing.png"
        if covered "$WORK/drawing.png" "$2" "${3:-0}"; then
            DRAWN_AFTER_MS=$(( taken - MOIRAY_STARTED ))
            return 0
        fi
        [ "$(now_ms)" -lt "$deadline" ] ||
            fail "the screen is not covered with colours $1 s after the start ($(colours "$WORK/drawing.png") colours)"
        sleep 0.05
    done
}

# colours_move WHERE: the screen's colours move on: two screenshots half a
# second apart differ in more than 1000 pixels (WHERE names the case).
colours_move() {
    local moved
    screenshot "$WORK/first.png"
    sleep 0.5
    screenshot "$WORK/second.png"
    moved=$(compare -metric AE "$WORK/first.png" "$WORK/second.png" null: 2>&1 | cut -d' ' -f1)
    [ "${moved%.*}" -gt 1000 ] || fail "the saver's colours do not move $1 ($moved pixels changed)"
}

# wait_setup_face: within 10 s the setup window started as MOIRAY_PID shows
# its grey face, white fields, black text and shadows (each in more than 100
# pixels of $WORK/setup.png).
wait_setup_face() {
    local deadline=$(($(now_ms) + 10000)) colour
    until screenshot "$WORK/setup.png" && [ "$(colours "$WORK/setup.png")" -ge 4 ]; do
        running || { wait "$MOIRAY_PID"; fail "the setup dialog ended (exit code $?)"; }
        [ "$(now_ms)" -lt "$deadline" ] || fail "the setup window shows $(colours "$WORK/setup.png") colours"
        sleep 0.1
    done
    for colour in white black '#C0C0C0'; do
        [ "$(convert "$WORK/setup.png" -fill black +opaque "$colour" -fill white -opaque "$colour" -format '%[fx:mean*w*h]' info:)" -gt 100 ] ||
            fail "the setup window shows no $colour"
    done
}

# host_window X Y W H [VISUAL]: a plain window as a daemon makes one
# (x11_host_window, built beside moiray; ended by the exit trap); sets
# WINDOW_ID once the window shows.
HOSTS_MADE=0
host_window() {
    local host out deadline=$(($(now_ms) + 5000))
    host="$(dirname "$MOIRAY")/x11_host_window"
    [ -x "$host" ] || fail "$host is not built"
    out="$WORK/host.$((HOSTS_MADE += 1))"
    "$host" "$@" >"$out" 2>"$WORK/host.err" &
    HOST_PIDS+=($!)
    until [ -s "$out" ]; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "the host's window did not appear: $(cat "$WORK/host.err")"
        sleep 0.02
    done
    WINDOW_ID=$(head -n 1 "$out")
}

# start_bell_watch SECONDS: x11_bell_watch (built beside moiray) notes the
# display's bells in $WORK/bells for that long, from the time it says it
# is watching; bells: how many it saw so far.
start_bell_watch() {
    local watch deadline=$(($(now_ms) + 5000))
    watch="$(dirname "$MOIRAY")/x11_bell_watch"
    [ -x "$watch" ] || fail "$watch is not built"
    "$watch" "$1" >"$WORK/bells" 2>"$WORK/watch.err" &
    WATCH_PID=$!
    until grep -q ready "$WORK/bells"; do
        kill -0 "$WATCH_PID" 2>/dev/null || fail "x11_bell_watch did not start: $(cat "$WORK/watch.err")"
        [ "$(now_ms)" -lt "$deadline" ] || fail "x11_bell_watch is not watching after 5 s"
        sleep 0.05
    done
}
bells() { grep -c '^bell$' "$WORK/bells"; }

# wait_window SECONDS: the saver's window is mapped.
wait_window() {
    local deadline=$(( $(now_ms) + $1 * 1000 ))
    until xdotool search --onlyvisible --pid "$MOIRAY_PID" >/dev/null 2>&1; do
        running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) before its window appeared"; }
        [ "$(now_ms)" -lt "$deadline" ] || fail "no window of moiray $1 s after the start"
        sleep 0.05
    done
}

# close_request WINDOW: what a window manager's close button sends, a
# WM_DELETE_WINDOW client message (python3 over libX11, no toolkit).
close_request() {
    python3 - "$1" <<'PY' || fail "the close request could not be sent to $1"
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(3)
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
sent = x.XSendEvent(display, int(sys.argv[1]), 0, 0, ctypes.byref(event))
x.XSync(display, 0)
sys.exit(0 if sent else 1)
PY
}

# expect_blank: nothing of the saver is left on the screen (the root is black).
expect_blank() {
    screenshot "$WORK/after.png"
    local n
    n=$(colours "$WORK/after.png")
    [ "$n" -eq 1 ] || fail "the screen still shows $n colours after moiray ended"
}
