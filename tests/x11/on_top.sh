# Windows mapped or raised after the saver do not stay over it: a new
# ordinary window, a new override-redirect window (as menus, tooltips and
# notifications are) and a window raised over it, each over the middle of
# the screen where the unlock prompt stands, are covered again by the saver
# window within a second, and the prompt, drawn inside the saver
# window, shows again; without a window manager, under twm, under twm
# with a compositing manager (xcompmgr) and under openbox, which keeps the
# windows it manages below the override-redirect ones: the saver window is
# override-redirect itself, framed by none of them. The saver stays locked
# throughout and the password ends it. Under openbox, which gives the focus
# to each new window, an unprotected saver still ends on a key after a new
# window was mapped.
. "$(dirname "$0")/common.bash"

command -v python3 >/dev/null || fail "python3 is not installed (scripts/deps.sh test)"
for tool in twm xcompmgr openbox xprop; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh test)"
done
export MOIRAY_DPI=96
STORE="$(dirname "$MOIRAY")/x11_store_password"
[ -x "$STORE" ] || fail "$STORE is not built"

# cover.py plain|override X Y W H: a magenta window there, mapped (an
# override-redirect one with "override"); prints its id, then stays until
# it is killed.
cat >"$WORK/cover.py" <<'PY'
import ctypes, sys, time
class SetAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("cursor", ctypes.c_ulong)]
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XChangeWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.POINTER(SetAttributes)]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(3)
left, top, width, height = (int(v) for v in sys.argv[2:6])
window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), left, top, width, height, 0, 0, 0xff00ff)
if sys.argv[1] == "override":
    attributes = SetAttributes()
    attributes.override_redirect = 1
    x.XChangeWindowAttributes(display, window, 1 << 9, ctypes.byref(attributes))  # CWOverrideRedirect
x.XMapWindow(display, window)
x.XSync(display, 0)
print(window, flush=True)
while True:
    time.sleep(1)
PY
COVER=
WM=
COMPOSITOR=
end_cover() {
    [ -n "$COVER" ] && kill -TERM "$COVER" 2>/dev/null && wait "$COVER" 2>/dev/null
    COVER=
}
trap 'end_cover; for p in $COMPOSITOR $WM; do kill -TERM "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; cleanup' EXIT

# magenta_share: the share (0 to 1) of the covering window's magenta in the
# middle of the screen.
magenta_share() {
    screenshot "$WORK/shot.png"
    convert "$WORK/shot.png" -crop 300x200+170+140 +repage -fill black +opaque '#ff00ff' -fill white \
        -opaque '#ff00ff' -colorspace gray -format '%[fx:mean]' info:
}
# white_share GEOMETRY: the share of white pixels in a region (the prompt's).
white_share() {
    convert "$WORK/shot.png" -crop "$1" +repage -fill black +opaque white -fill white -opaque white \
        -colorspace gray -format '%[fx:mean]' info:
}
# cover KIND: a magenta window of KIND mapped over the middle; the saver
# must cover it again.
cover() {
    python3 "$WORK/cover.py" "$1" 170 140 300 200 >"$WORK/cover.out" &
    COVER=$!
    local deadline=$(( $(now_ms) + 5000 ))
    until [ -s "$WORK/cover.out" ]; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "the $1 window was not made"
        sleep 0.02
    done
    COVER_ID=$(head -n 1 "$WORK/cover.out")
    xwininfo -id "$COVER_ID" | grep -q IsViewable || fail "the $1 window is not mapped"
    if [ "$1" = plain ] && [ "$manager" != none ]; then
        # the window manager runs and takes the new window
        deadline=$(( $(now_ms) + 5000 ))
        while xwininfo -tree -id "$COVER_ID" | grep -q 'Parent window id: .*(the root window)'; do
            [ "$(now_ms)" -lt "$deadline" ] || fail "$manager did not frame the new plain window"
            sleep 0.02
        done
    fi
    back_on_top "the new $1 window" "${2:-prompt}"
}
# back_on_top WHAT [noprompt]: within a second the saver covers the middle
# again (no magenta left), and the prompt shows there (unless noprompt).
back_on_top() {
    local deadline=$(( $(now_ms) + 1000 )) share
    while :; do
        running || { wait "$MOIRAY_PID"; fail "moiray ended (exit code $?) under $1"; }
        share=$(magenta_share)
        awk -v s="$share" 'BEGIN { exit !(s < 0.01) }' && break
        [ "$(now_ms)" -lt "$deadline" ] || fail "$1 still covers the saver after a second ($share of the middle)"
        sleep 0.05
    done
    [ "${2:-prompt}" = noprompt ] && return 0
    awk -v s="$(white_share 200x60+220+200)" 'BEGIN { exit !(s > 0.5) }' || fail "no prompt over the saver after $1"
}

# locked_saver: a protected saver with its unlock prompt open
locked_saver() {
    pointer_at 100 100
    start_moiray /s
    wait_drawing 5 4
    xdotool key a
    sleep 0.5
    screenshot "$WORK/shot.png"
    awk -v s="$(white_share 200x60+220+200)" 'BEGIN { exit !(s > 0.5) }' || fail "no prompt after a key"
    unmanaged_saver
}
# unmanaged_saver: the saver's window is override-redirect, a child of the
# root window that no window manager framed.
unmanaged_saver() {
    local saver
    saver=$(xdotool search --onlyvisible --pid "$MOIRAY_PID" | head -n 1)
    [ -n "$saver" ] || fail "no window of the saver"
    xwininfo -all -id "$saver" | grep -q 'Override Redirect State: yes' ||
        fail "the saver's window is not override-redirect ($manager)"
    xwininfo -tree -id "$saver" | grep -q 'Parent window id: .*(the root window)' ||
        fail "$manager framed the saver's window"
}
unlock() {
    xdotool type --delay 30 secret7
    xdotool key Return
    wait_exit 5
    [ "$EXIT_CODE" -eq 0 ] || fail "moiray ended with exit code $EXIT_CODE after the password"
}

start_xvfb 640 480
mkdir -p "$WORK/windir"
MOIRAY_WINDIR="$WORK/windir" "$STORE" Secret7 || fail "the password could not be stored"

for manager in none twm xcompmgr openbox; do
    if [ "$manager" = xcompmgr ]; then
        xcompmgr >"$WORK/xcompmgr.log" 2>&1 &
        COMPOSITOR=$!
        sleep 1
        kill -0 "$COMPOSITOR" 2>/dev/null || fail "xcompmgr did not start: $(tail -n 3 "$WORK/xcompmgr.log")"
        python3 - <<'PY' || fail "xcompmgr does not own _NET_WM_CM_S0"
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_WM_CM_S0", 0)) else 1)
PY
    fi
    if [ "$manager" = twm ]; then
        {
            printf '%s "fixed"\n' TitleFont ResizeFont MenuFont IconFont IconManagerFont
            printf 'NoTitle\nBorderWidth 0\nUsePPosition "on"\nRandomPlacement\n'
        } >"$WORK/twmrc"
        env LC_ALL=C twm -f "$WORK/twmrc" >"$WORK/twm.log" 2>&1 &
        WM=$!
        sleep 1
        kill -0 "$WM" 2>/dev/null || fail "twm did not start: $(tail -n 3 "$WORK/twm.log")"
    fi
    if [ "$manager" = openbox ]; then
        # openbox in place of twm and xcompmgr, with a configuration of the
        # test's own (its defaults) and nothing of the home directory's
        for p in $COMPOSITOR $WM; do kill -TERM "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
        COMPOSITOR=
        printf '<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n' >"$WORK/rc.xml"
        env XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_DATA_HOME="$WORK/data" \
            openbox --sm-disable --config-file "$WORK/rc.xml" >"$WORK/openbox.log" 2>&1 &
        WM=$!
        deadline=$(( $(now_ms) + 10000 ))
        until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id #'; do
            kill -0 "$WM" 2>/dev/null || fail "openbox did not start: $(tail -n 3 "$WORK/openbox.log")"
            [ "$(now_ms)" -lt "$deadline" ] || fail "openbox did not take over the screen within 10 s"
            sleep 0.05
        done
    fi
    locked_saver
    cover plain
    xdotool windowraise "$COVER_ID"
    back_on_top "the plain window raised again ($manager)"
    end_cover
    cover override
    xdotool windowraise "$COVER_ID"
    back_on_top "the override-redirect window raised again ($manager)"
    end_cover
    unlock
done

# an unprotected saver under openbox: the new window, which openbox gives
# the focus, is covered, and a key still reaches the saver and ends it
rm "$WORK/windir/control.ini"
pointer_at 100 100
start_moiray /s
wait_drawing 5 4
unmanaged_saver
cover plain noprompt
xdotool key a
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "the unprotected saver ended with exit code $EXIT_CODE after a key under openbox"
end_cover
