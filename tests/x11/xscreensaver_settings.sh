# Debian's xscreensaver-settings shows Moiray's settings from the installed
# description: its Settings panel for Moiray holds the sliders (waves, rate,
# image and palette durations), the select of the kinds with "Random kind",
# the select of the effects, "Shifted" and "Show frame rate", read through the accessibility
# bus (AT-SPI) as a screen reader reads them; the command line it would
# write is "moiray -root" while every widget is at its default, and takes
# "--waves 9" and "--effect fade" once a person sets them. A screenshot of
# the open panel is left in the test's folder while it runs.
#
# The program reads descriptions from /usr/share/xscreensaver/config only:
# the test runs it in a mount namespace of its own, where a folder of the
# test's (Debian's descriptions and the installed moiray.xml) is mounted
# there; the machine's folder is not touched. It runs as a user id of no
# account (xscreensaver-settings refuses root), named to the session bus by
# an nss_wrapper passwd file of the test's own.
. "$(dirname "$0")/common.bash"
. "$(dirname "$0")/installed.bash"
for tool in xscreensaver-settings dbus-run-session unshare setpriv /usr/bin/python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh test)"
done
NSS_WRAPPER=$(find /usr/lib -name libnss_wrapper.so 2>/dev/null | head -n 1)
[ -n "$NSS_WRAPPER" ] || fail "libnss_wrapper.so is not installed (libnss-wrapper, scripts/deps.sh test)"
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    fail "python3's Atspi is not installed (gir1.2-atspi-2.0, scripts/deps.sh test)"

PANEL="$(cd "$(dirname "$0")" && pwd)/settings_panel.py"
trap cleanup EXIT
install_build
pick_user
make_home
start_xvfb 1280 1024

# the descriptions xscreensaver-settings is to read, Moiray's among them
mkdir -p "$WORK/config" "$WORK/out"
cp /usr/share/xscreensaver/config/*.xml "$WORK/config/" 2>/dev/null
cp "$ROOT/share/xscreensaver/config/moiray.xml" "$WORK/config/" || fail "the installation has no moiray.xml"
# the user, its home with Moiray selected, the folder it writes into
printf 'saver:x:%s:%s:saver:%s:/bin/sh\n' "$DAEMON_UID" "$DAEMON_UID" "$HOME_DIR" >"$WORK/passwd"
printf 'saver:x:%s:\n' "$DAEMON_UID" >"$WORK/group"
printf 'mode:\t\tone\nselected:\t0\nprograms:\tmoiray -root\n' >"$HOME_DIR/.xscreensaver"
chmod 644 "$WORK/passwd" "$WORK/group" "$HOME_DIR/.xscreensaver"
[ "$(id -u)" -ne 0 ] || chown -R "$DAEMON_UID:$DAEMON_UID" "$HOME_DIR" "$WORK/out"

# run_panel: the panel read as the user, in the namespace with the folder
run_panel() {
    local as_the_user=(env HOME="$HOME_DIR" PATH="$ROOT/bin:$PATH" LD_PRELOAD="$NSS_WRAPPER"
        NSS_WRAPPER_PASSWD="$WORK/passwd" NSS_WRAPPER_GROUP="$WORK/group" NO_AT_BRIDGE=0
        dbus-run-session -- /usr/bin/python3 "$PANEL" "$WORK/out" "$SCREENSHOT")
    if [ "$(id -u)" -eq 0 ]; then
        unshare --mount --propagation private -- bash -c 'mount --bind "$0" /usr/share/xscreensaver/config && exec "$@"' \
            "$WORK/config" setpriv --reuid="$DAEMON_UID" --regid="$DAEMON_UID" --clear-groups -- "${as_the_user[@]}"
    else
        # a user namespace of the caller's, then one where the caller is
        # itself again (xscreensaver-settings refuses uid 0)
        unshare --user --map-root-user --mount --propagation private -- \
            bash -c 'mount --bind "$0" /usr/share/xscreensaver/config && exec unshare --user --map-user="$1" --map-group="$2" -- "${@:3}"' \
            "$WORK/config" "$(id -u)" "$(id -g)" "${as_the_user[@]}"
    fi
}
timeout 60 bash -c "$(declare -f run_panel); $(declare -p WORK HOME_DIR ROOT PATH NSS_WRAPPER SCREENSHOT DAEMON_UID PANEL); run_panel" \
    >"$WORK/panel.out" 2>&1 ||
    fail "the settings panel could not be read: $(grep -v '^dbus-daemon\|^SpiRegistry\|Unknown username' "$WORK/panel.out" | tail -n 3; tail -n 2 "$WORK/out/settings.log" 2>/dev/null)"

# the widgets, by the labels a person reads
widgets="$WORK/out/widgets.txt"
for line in "label: Number of waves" "label: Animation rate" "label: Image duration" "label: Palette duration" \
    "combo box: Random kind" "menu item: Kind 0" "menu item: Kind 20" "combo box: Random effect" "menu item: Ramp effect" \
    "menu item: Fade effect" "menu item: Smooth effect" "menu item: Coarse effect" "check box: Shifted" \
    "check box: Show frame rate"; do
    grep -qxF "$line" "$widgets" || fail "the panel shows no \"$line\": $(tr '\n' '|' <"$widgets" | head -c 600)"
done
[ "$(grep -c '^slider: ' "$widgets")" -eq 4 ] || fail "the panel shows $(grep -c '^slider: ' "$widgets") sliders, not 4"
[ "$(grep -c '^menu item: Kind ' "$widgets")" -eq 21 ] || fail "the kinds' select offers $(grep -c '^menu item: Kind ' "$widgets") kinds, not 21"
# the screenshot shows the open panel: more than the grey of an empty one
[ -s "$WORK/out/screen.png" ] || fail "no screenshot of the panel"
[ "$(colours "$WORK/out/screen.png")" -ge 8 ] || fail "the screenshot of the panel shows $(colours "$WORK/out/screen.png") colours"

# the command lines it would write: the defaults write nothing
command=$(tr -s ' ' <"$WORK/out/command.txt")
[ "$command" = "moiray -root" ] || fail "with every widget at its default the command is \"$command\""
changed=$(tr -s ' ' <"$WORK/out/changed.txt")
[ "$changed" = "moiray -root --waves 9 --effect fade" ] || fail "after waves 9 and Fade the command is \"$changed\""
echo "xscreensaver-settings shows Moiray's $(wc -l <"$widgets") widgets and labels; it writes \"$command\", then \"$changed\""
