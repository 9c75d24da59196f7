# With no usable font (fontconfig pinned to an empty configuration), a
# protected `moiray /s` could never show its prompt: it ends at once with
# exit code 1 and one line on stderr, and leaves the input free and the
# screen blank. `moiray /c` says on stderr why its dialog does not show
# (exit code 1, as setup always ends). Without protection the saver needs no
# text: it draws and a key ends it with 0.
. "$(dirname "$0")/common.bash"

export MOIRAY_DPI=96
STORE="$(dirname "$MOIRAY")/x11_store_password"
[ -x "$STORE" ] || fail "$STORE is not built"
start_xvfb 640 480
mkdir -p "$WORK/windir"
MOIRAY_WINDIR="$WORK/windir" "$STORE" Secret7 || fail "the password could not be stored"
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$WORK/no-fonts.conf"
export FONTCONFIG_FILE="$WORK/no-fonts.conf"

# grab_probe: another client asks for the keyboard grab and lets it go;
# prints the server's answer (0 granted).
grab_probe() {
    python3 - <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
x.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
answer = x.XGrabKeyboard(d, x.XDefaultRootWindow(d), 0, 1, 1, 0)
x.XUngrabKeyboard(d, 0)
x.XCloseDisplay(d)
print(answer)
EOF
}

pointer_at 100 100
start_moiray /s
wait_exit 5
[ "$EXIT_CODE" -eq 1 ] || fail "the protected saver ended with exit code $EXIT_CODE, not 1"
[ "$EXIT_AFTER_MS" -lt 3000 ] || fail "the protected saver took $EXIT_AFTER_MS ms to end"
[ "$(wc -l <"$WORK/moiray.err")" -eq 1 ] || fail "not one line on stderr: $(cat "$WORK/moiray.err")"
grep -q "the password prompt cannot be shown (no usable font" "$WORK/moiray.err" ||
    fail "stderr does not say why: $(cat "$WORK/moiray.err")"
[ "$(grab_probe)" = 0 ] || fail "another client cannot grab the keyboard after the saver ended"
expect_blank
echo "protected saver: $(cat "$WORK/moiray.err")"

start_moiray /c
wait_exit 5
[ "$EXIT_CODE" -eq 1 ] || fail "moiray /c ended with exit code $EXIT_CODE"
grep -q "the setup dialog cannot be shown (no usable font" "$WORK/moiray.err" ||
    fail "moiray /c does not say why on stderr: $(cat "$WORK/moiray.err")"
echo "setup: $(cat "$WORK/moiray.err")"

printf '[Screen Saver.Moiray]\nPWProtected=0\n' >"$WORK/windir/control.ini"
pointer_at 100 100
start_moiray /s
wait_drawing 5 4
xdotool key a
wait_exit 5
[ "$EXIT_CODE" -eq 0 ] || fail "the saver without protection ended with exit code $EXIT_CODE after a key"
[ -s "$WORK/moiray.err" ] && fail "the saver without protection said: $(cat "$WORK/moiray.err")"
exit 0
