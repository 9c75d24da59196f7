#!/usr/bin/env bash
# Builds the Debian package moiray_VERSION_ARCH.deb: a Release build under
# the prefix /usr with Debian's build flags (dpkg-buildflags: hardening),
# laid out as a package (-DMOIRAY_DEB=ON: compressed manual pages, the
# copyright file and the changelog), made by `cpack -G DEB` with its
# dependencies from dpkg-shlibdeps; then lintian on it.
#   scripts/package.sh [--build DIR] [--out DIR] [--jobs N]
# DIR of the build: build-deb/ of the checkout unless given; the package is
# written to --out (the checkout's folder unless given) and its path printed
# on the last line. Exits 1 when the build fails or lintian reports an error
# (its warnings are printed; README's packaging section says why each one
# stays). Needs scripts/deps.sh test (dpkg-dev, lintian, file).
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$source/build-deb
out=$source
jobs=$(nproc)
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=${2:?--build DIR}; shift 2 ;;
    --out) out=${2:?--out DIR}; shift 2 ;;
    --jobs) jobs=${2:?--jobs N}; shift 2 ;;
    *) echo "package.sh: unknown argument '$1' (see the head of $0)" >&2; exit 2 ;;
    esac
done
for tool in dpkg-buildflags dpkg-shlibdeps cpack lintian file; do
    command -v "$tool" >/dev/null || { echo "package.sh: $tool is missing (scripts/deps.sh test)" >&2; exit 1; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Debian's flags for a package (optimisation, -D_FORTIFY_SOURCE, the stack
# protector, relro and now), as a package build of Debian's would use them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
mkdir -p "$build"
cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DMOIRAY_DEB=ON \
    -DMOIRAY_TESTS=OFF -DMOIRAY_BENCH=OFF \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log" >&2; exit 1; }
rm -f "$build.configure.log"
cmake --build "$build" -j"$jobs" >"$build/build.log" 2>&1 || { tail -n 30 "$build/build.log" >&2; exit 1; }
rm -f "$build"/moiray_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/moiray_*.deb)
cp "$deb" "$out/"
deb=$out/$(basename "$deb")

# lintian: errors fail the package; warnings are shown.
echo "== lintian $(basename "$deb")"
status=0
lintian --fail-on error --tag-display-limit 0 "$deb" || status=1
[ $status -eq 0 ] || { echo "package.sh: lintian reports errors" >&2; exit 1; }
echo "$deb"
