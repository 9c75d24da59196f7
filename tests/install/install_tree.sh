# `DESTDIR=... cmake --install BUILD` makes the tree cmake/install.cmake
# describes: every file with its mode, libexec/xscreensaver/moiray a relative
# link to bin/moiray, nothing else, nothing outside the prefix; the files are
# the build's, and the installed programs run.
. "$(dirname "$0")/common.bash"
install_tree

# path under the prefix, what it is (a mode, or "-> TARGET" for a link)
expected=(
    "bin/moiray 755"
    "bin/moiray-render 755"
    "bin/moiray-xscreensaver-add 755"
    "libexec/xscreensaver/moiray -> ../../bin/moiray"
    "share/xscreensaver/config/moiray.xml 644"
    "share/applications/screensavers/moiray.desktop 644"
    "share/man/man6/moiray.6 644"
    "share/man/man6/moiray-render.6 644"
    "share/man/man6/moiray-xscreensaver-add.6 644"
)
for page in "$SOURCE"/docs/help/*.html; do
    expected+=("share/moiray/help/$(basename "$page") 644")
done

for line in "${expected[@]}"; do
    path=${line%% *}
    what=${line#* }
    file="$ROOT/$path"
    case "$what" in
    "-> "*)
        [ -L "$file" ] || fail "$path is not a symbolic link"
        [ "$(readlink "$file")" = "${what#-> }" ] || fail "$path points to $(readlink "$file"), not ${what#-> }"
        [ "$(readlink -f "$file")" = "$(readlink -f "$ROOT/bin/moiray")" ] || fail "$path does not reach bin/moiray"
        ;;
    *)
        [ -f "$file" ] && [ ! -L "$file" ] || fail "$path is missing or not a regular file"
        mode=$(stat -c %a "$file")
        [ "$mode" = "$what" ] || fail "$path has mode $mode, not $what"
        ;;
    esac
done

# Nothing else: every file or link of the tree is one of the table.
while IFS= read -r found; do
    known=0
    for line in "${expected[@]}"; do
        [ "${line%% *}" = "$found" ] && known=1
    done
    [ "$known" -eq 1 ] || fail "the installation holds $found, which it should not"
done < <(cd "$ROOT" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
outside=$(find "$WORK/root" \( -type f -o -type l \) ! -path "$ROOT/*")
[ -z "$outside" ] || fail "the installation wrote outside the prefix: $outside"

# The installed files are the build's: the help pages and the description as
# in the source, the manual pages as the build made them.
for page in "$SOURCE"/docs/help/*.html; do
    cmp -s "$page" "$ROOT/share/moiray/help/$(basename "$page")" || fail "the installed $(basename "$page") differs from docs/help"
done
cmp -s "$SOURCE/data/xscreensaver/moiray.xml" "$ROOT/share/xscreensaver/config/moiray.xml" ||
    fail "the installed moiray.xml differs from data/xscreensaver"
cmp -s "$SOURCE/tools/moiray-xscreensaver-add" "$ROOT/bin/moiray-xscreensaver-add" ||
    fail "the installed moiray-xscreensaver-add differs from tools/"
# The theme and the pages carry the prefix and the version.
grep -qx "Exec=$PREFIX/bin/moiray -root" "$ROOT/share/applications/screensavers/moiray.desktop" ||
    fail "the theme's Exec is not $PREFIX/bin/moiray -root"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
for page in moiray moiray-render moiray-xscreensaver-add; do
    grep -q "^\.TH .*\"Moiray $version\"" "$ROOT/share/man/man6/$page.6" || fail "$page.6 does not give the version $version"
done

# The installed programs run: moiray-render draws a frame, the add command
# answers --help, and the program through its libexec link is the program.
"$ROOT/bin/moiray-render" --size 64x48 --png "$WORK/frame.png" >/dev/null 2>"$WORK/render.err" ||
    fail "the installed moiray-render failed: $(head -n 3 "$WORK/render.err")"
[ -s "$WORK/frame.png" ] || fail "the installed moiray-render wrote no PNG"
"$ROOT/bin/moiray-xscreensaver-add" --help | grep -q '^usage: moiray-xscreensaver-add' ||
    fail "the installed moiray-xscreensaver-add does not answer --help"
cmp -s "$ROOT/bin/moiray" "$ROOT/libexec/xscreensaver/moiray" || fail "libexec/xscreensaver/moiray is not the program"
for program in bin/moiray bin/moiray-render libexec/xscreensaver/moiray; do
    said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$ROOT/$program" --version 2>&1)
    [ "$said" = "$(basename "$program") $version" ] ||
        fail "$program --version says '$said', not the project's version $version"
done
echo "installed tree: ${#expected[@]} entries, each with its mode"
