# The Debian package (scripts/package.sh: cpack -G DEB), built from this
# checkout in a build folder of the test's own: its control fields and
# dependencies, lintian (no error, and every warning one that README's
# packaging section gives a reason for), its contents (every file that the
# package build's installation makes, the manual pages and the changelog
# compressed), and an installation and removal by dpkg in a root folder of
# the test's own (dpkg --root), which leaves the machine as it was.
. "$(dirname "$0")/common.bash"
need dpkg dpkg-deb dpkg-shlibdeps lintian cpack file gzip

bash "$SOURCE/scripts/package.sh" --build "$WORK/build" --out "$WORK/out" --jobs 4 >"$WORK/package.log" 2>&1 ||
    fail "scripts/package.sh failed: $(tail -n 15 "$WORK/package.log")"
version=$(sed -n 's/^project(Moiray VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")
arch=$(dpkg --print-architecture)
deb="$WORK/out/moiray_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$WORK/out")"
[ "$(tail -n 1 "$WORK/package.log")" = "$deb" ] || fail "package.sh did not end with the package's path"

# The control fields: the version and architecture in the name, the
# dependencies of the binaries (dpkg-shlibdeps) and those of run time.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = moiray ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for package in fonts-liberation xdg-utils libsdl2-2.0-0 libx11-6 libwayland-client0 libxkbcommon0 libfreetype6 libfontconfig1 \
    libpng16-16 libgif7 libcrypt1 libc6; do
    grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends does not name $package: $depends"
done
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "no Maintainer or Description"

# lintian: no error; each warning's tag is in README's packaging section.
lintian --tag-display-limit 0 "$deb" >"$WORK/lintian.txt" 2>"$WORK/lintian.err"
grep -q '^E: ' "$WORK/lintian.txt" && fail "lintian reports errors: $(grep '^E: ' "$WORK/lintian.txt" | head -n 5)"
grep -qE '^(W|I|N|P|O): |^$' "$WORK/lintian.txt" || [ ! -s "$WORK/lintian.txt" ] ||
    fail "lintian said what this test cannot read: $(head -n 3 "$WORK/lintian.txt")"
section=$(sed -n '/^## The Debian package/,/^## /p' "$SOURCE/README.md")
[ -n "$section" ] || fail "README.md has no section \"## The Debian package\""
grep -qF 'apt install ./moiray_*.deb' <<<"$section" || fail "README's packaging section does not say 'apt install ./moiray_*.deb'"
while read -r tag; do
    grep -qF "\`$tag\`" <<<"$section" || fail "lintian warns $tag, which README's packaging section does not explain"
done < <(awk '$1 == "W:" { print $3 }' "$WORK/lintian.txt" | sort -u)

# The contents: exactly what the package build installs (files and links).
DESTDIR="$WORK/staged" cmake --install "$WORK/build" >"$WORK/install.log" 2>&1 ||
    fail "cmake --install of the package build failed: $(tail -n 5 "$WORK/install.log")"
(cd "$WORK/staged" && find . \( -type f -o -type l \) | sed 's|^\.||' | sort) >"$WORK/installed"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\.||' | sort >"$WORK/packaged"
diff "$WORK/installed" "$WORK/packaged" >"$WORK/contents.diff" ||
    fail "the package's files are not those installed (< installed, > packaged): $(head -n 8 "$WORK/contents.diff")"
for path in /usr/bin/moiray /usr/bin/moiray-render /usr/bin/moiray-xscreensaver-add /usr/libexec/xscreensaver/moiray \
    /usr/share/xscreensaver/config/moiray.xml /usr/share/applications/screensavers/moiray.desktop \
    /usr/share/man/man6/moiray.6.gz /usr/share/man/man6/moiray-render.6.gz \
    /usr/share/man/man6/moiray-xscreensaver-add.6.gz /usr/share/doc/moiray/copyright \
    /usr/share/doc/moiray/changelog.gz /usr/share/moiray/help/control-9000.html; do
    grep -qxF "$path" "$WORK/packaged" || fail "the package holds no $path"
done

# Install and remove it in a root of the test's own: an empty dpkg database
# there, the dependencies taken as met (the host has them), dpkg's log in
# $WORK. As another user than root, in a user namespace of its own.
root="$WORK/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
host_state() {
    md5sum /var/lib/dpkg/status
    ls -la /var/lib/dpkg/info/moiray.* /usr/bin/moiray /usr/libexec/xscreensaver/moiray 2>&1
    dpkg-query -W -f='${Status}\n' moiray 2>&1
}
host_state >"$WORK/host.before"
in_root() {
    local run=()
    [ "$(id -u)" -eq 0 ] || run=(unshare --map-root-user)
    "${run[@]}" dpkg --root="$root" --log="$WORK/dpkg.log" --force-depends "$@"
}
in_root -i "$deb" >"$WORK/dpkg.out" 2>&1 || fail "dpkg -i in $root failed: $(tail -n 5 "$WORK/dpkg.out")"
in_root -s moiray 2>/dev/null | grep -qx 'Status: install ok installed' || fail "moiray is not installed in $root"
for path in $(cat "$WORK/packaged"); do
    [ -e "$root$path" ] || [ -L "$root$path" ] || fail "dpkg -i left no $path in $root"
done
"$root/usr/bin/moiray-render" --version | grep -qx "moiray-render $version" || fail "the installed moiray-render does not run"
[ "$(readlink -f "$root/usr/libexec/xscreensaver/moiray")" = "$root/usr/bin/moiray" ] ||
    fail "the installed libexec/xscreensaver/moiray does not lead to usr/bin/moiray"
grep -qx 'Exec=/usr/bin/moiray -root' "$root/usr/share/applications/screensavers/moiray.desktop" ||
    fail "the theme does not run /usr/bin/moiray: $(grep Exec "$root/usr/share/applications/screensavers/moiray.desktop")"
zcat "$root/usr/share/doc/moiray/changelog.gz" | head -n 1 | grep -q "^moiray ($version) " ||
    fail "the changelog's first entry is not version $version"
for page in "$root"/usr/share/man/man6/*.6.gz; do
    gzip -t "$page" || fail "$page is not a good gzip file"
done
in_root --purge moiray >"$WORK/dpkg.out" 2>&1 || fail "dpkg --purge in $root failed: $(tail -n 5 "$WORK/dpkg.out")"
in_root -s moiray 2>&1 | grep -q 'Status: install ok installed' && fail "moiray is still installed in $root after --purge"
left=$(cd "$root" && find usr \( -type f -o -type l \) 2>/dev/null)
[ -z "$left" ] || fail "dpkg --purge left files in $root: $left"

host_state >"$WORK/host.after"
diff "$WORK/host.before" "$WORK/host.after" >/dev/null || fail "the machine's dpkg state changed: $(diff "$WORK/host.before" "$WORK/host.after")"
echo "$(basename "$deb"): lintian without errors ($(grep -c '^W: ' "$WORK/lintian.txt") warnings), $(wc -l <"$WORK/packaged") files, installed and removed in a root of its own"
