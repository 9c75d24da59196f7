# The installed files the desktops read: XScreenSaver's description of Moiray
# is well-formed and valid against tests/install/xscreensaver-config.dtd (the
# tags of the README of Debian's xscreensaver-data, which ships no schema; the
# descriptions Debian installs are validated with it too, so that it says what
# xscreensaver reads), runs "moiray -root" and says where the settings are
# made; the MATE and Xfce theme passes desktop-file-validate.
. "$(dirname "$0")/common.bash"
need xmllint desktop-file-validate
install_tree
dtd="$SOURCE/tests/install/xscreensaver-config.dtd"

xml="$ROOT/share/xscreensaver/config/moiray.xml"
xmllint --noout --dtdvalid "$dtd" "$xml" 2>"$WORK/xmllint.err" ||
    fail "moiray.xml is not valid: $(head -n 3 "$WORK/xmllint.err")"
[ "$(xmllint --xpath 'string(/screensaver/@name)' "$xml")" = moiray ] || fail "moiray.xml names no saver moiray"
[ "$(xmllint --xpath 'string(/screensaver/@_label)' "$xml")" = Moiray ] || fail "moiray.xml's label is not Moiray"
# the command xscreensaver-settings makes: the name and the command's args
args=$(xmllint --xpath '/screensaver/command/@arg' "$xml" | sed 's/^ *arg="\(.*\)"$/\1/' | tr '\n' ' ')
[ "moiray ${args% }" = "moiray -root" ] || fail "moiray.xml's command is 'moiray ${args% }', not 'moiray -root'"
description=$(xmllint --xpath 'string(/screensaver/_description)' "$xml" | tr -s ' \n' '  ')
for words in '"moiray /c"' 'control.ini'; do
    case "$description" in
    *"$words"*) ;;
    *) fail "moiray.xml's description does not say $words" ;;
    esac
done

# The DTD against the descriptions of Debian's own savers, where installed.
checked=0
for f in /usr/share/xscreensaver/config/*.xml; do
    [ -f "$f" ] || continue
    xmllint --noout --dtdvalid "$dtd" "$f" 2>"$WORK/xmllint.err" ||
        fail "xscreensaver-config.dtd refuses Debian's $(basename "$f"): $(head -n 2 "$WORK/xmllint.err")"
    checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || fail "no descriptions in /usr/share/xscreensaver/config (xscreensaver-data, scripts/deps.sh test)"

# A description the DTD must refuse: one the README does not allow.
sed 's|<command arg="-root"/>|<command args="-root"/>|' "$xml" >"$WORK/bad.xml"
! xmllint --noout --dtdvalid "$dtd" "$WORK/bad.xml" 2>/dev/null || fail "xscreensaver-config.dtd takes a command without arg"

desktop="$ROOT/share/applications/screensavers/moiray.desktop"
desktop-file-validate "$desktop" >"$WORK/validate.out" 2>&1 || fail "moiray.desktop: $(head -n 3 "$WORK/validate.out")"
! grep -q 'error:' "$WORK/validate.out" || fail "moiray.desktop: $(grep 'error:' "$WORK/validate.out" | head -n 3)"
# key, value it must have
keys=(
    "Type Application"
    "Name Moiray"
    "Exec $PREFIX/bin/moiray -root"
    "TryExec $PREFIX/bin/moiray"
    "Categories Screensaver;"
    "OnlyShowIn MATE;XFCE;"
)
for line in "${keys[@]}"; do
    grep -qxF "${line%% *}=${line#* }" "$desktop" || fail "moiray.desktop has no ${line%% *}=${line#* }"
done
echo "moiray.xml valid (the DTD also takes Debian's $checked descriptions); moiray.desktop valid"
