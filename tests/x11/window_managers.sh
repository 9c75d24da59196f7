# The palette reaches the screen through the saver window's colormap under
# an ordinary window manager (twm, which installs the colormaps of the
# windows it manages, never the override-redirect saver window's: the saver
# installs that itself), and as true colour under a compositing manager
# (xcompmgr, which paints every window's pixels itself and would show
# palette indices as grey): pixel for pixel both ways, after the first
# picture, a palette animation, new rows and, under twm, another colormap
# installed meanwhile and the focus coming back (x11_present_check, built
# beside moiray). Xvfb is no server where the colormap way is taken by
# itself (MOIRAY_SDL_PRESENT=auto): it is asked for.
. "$(dirname "$0")/common.bash"
export MOIRAY_SDL_PRESENT=palette
for tool in twm xcompmgr; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh test)"
done
CHECK="$(dirname "$MOIRAY")/x11_present_check"
[ -x "$CHECK" ] || fail "$CHECK is missing (built with the tests)"

MANAGERS=()
end_managers() {
    local pid
    for pid in "${MANAGERS[@]}"; do
        kill -TERM "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    MANAGERS=()
}
trap 'end_managers; cleanup' EXIT

# manage NAME KIND COMMAND...: start a manager of KIND (wm or compositor)
# and wait until it has taken over the screen.
manage() {
    local name=$1 kind=$2
    shift 2
    "$@" >"$WORK/$name.log" 2>&1 &
    MANAGERS+=($!)
    local deadline=$(( $(now_ms) + 10000 ))
    until managed "$kind"; do
        kill -0 "${MANAGERS[-1]}" 2>/dev/null || fail "$name did not start: $(tail -n 3 "$WORK/$name.log")"
        [ "$(now_ms)" -lt "$deadline" ] || fail "$name did not take over the screen within 10 s"
        sleep 0.05
    done
}
# managed wm: a window manager holds the root window's redirection (some
# client has asked for SubstructureRedirect on it); managed compositor:
# _NET_WM_CM_S0 has an owner.
managed() {
    python3 - "$1" <<'PY'
import ctypes, sys
class Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Attributes)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
if sys.argv[1] == "compositor":
    sys.exit(0 if x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_WM_CM_S0", 0)) else 1)
a = Attributes()
if not x.XGetWindowAttributes(d, x.XDefaultRootWindow(d), ctypes.byref(a)):
    sys.exit(1)
sys.exit(0 if a.all_event_masks & (1 << 20) else 1)  # SubstructureRedirectMask
PY
}

start_xvfb 640 480
# twm's own fonts are core fonts the server may not have: "fixed", which
# every X server has built in, and the C locale, which needs only Latin-1.
# twm knows no full-screen state: without a title or a border, and placing
# windows where they ask to be (not where the user clicks), the saver's
# window covers the screen as under a window manager that has the state.
{
    printf '%s "fixed"\n' TitleFont ResizeFont MenuFont IconFont IconManagerFont
    printf 'NoTitle\nBorderWidth 0\nUsePPosition "on"\nRandomPlacement\n'
} >"$WORK/twmrc"
manage twm wm env LC_ALL=C twm -f "$WORK/twmrc"
"$CHECK" colormap --managed 2>"$WORK/moiray.err" || fail "the screen is not the display through the colormap under twm"
manage xcompmgr compositor xcompmgr
"$CHECK" truecolour 2>"$WORK/moiray.err" || fail "the screen is not the display under twm and xcompmgr"
exit 0
