# Shared by the installation tests: each sources this file with the build
# folder as its first argument, installs that build into a folder of its own
# (DESTDIR) and looks at what is there. Nothing is written outside $WORK,
# which the exit trap removes; failures print one line saying what went
# wrong and exit non-zero.

set -u

BUILD=${1:?usage: bash $0 path/to/build}
BUILD=$(cd "$BUILD" && pwd)
[ -f "$BUILD/CMakeCache.txt" ] || { echo "FAIL: $BUILD is not a CMake build folder" >&2; exit 1; }
SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/moiray-install.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The prefix the build installs to (CMAKE_INSTALL_PREFIX of its cache).
PREFIX=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
[ -n "$PREFIX" ] || fail "no CMAKE_INSTALL_PREFIX in $BUILD/CMakeCache.txt"

# install_tree: `DESTDIR=$WORK/root cmake --install BUILD`; sets ROOT to the
# installed prefix inside it ($WORK/root$PREFIX).
install_tree() {
    DESTDIR="$WORK/root" cmake --install "$BUILD" >"$WORK/install.log" 2>&1 ||
        fail "cmake --install failed: $(tail -n 5 "$WORK/install.log")"
    ROOT="$WORK/root$PREFIX"
    [ -d "$ROOT" ] || fail "the installation made no $ROOT"
}

# need TOOL...: the tools a test runs are installed (scripts/deps.sh test).
need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh test)"
    done
}
