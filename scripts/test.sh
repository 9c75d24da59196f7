#!/usr/bin/env bash
# Builds Moiray and runs every test: an optimised build with warnings as
# errors, then a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (the window tests under Xvfb and sway, the kill and disk-full tests of
# tests/crash and the Debian package's test run in the first build only),
# then a minute of fuzzing
# (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=$(nproc)
status=0

echo "== include order and house style"
bash scripts/check_includes.sh || status=1
bash scripts/check_format.sh || status=1

# run_suite BUILD-DIR "CTEST-ARGS" CMAKE-ARGS...
run_suite() {
  local dir=$1 ctest_args=$2; shift 2
  cmake -S . -B "$dir" -DMOIRAY_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  # shellcheck disable=SC2086
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 300 $ctest_args) || status=1
}

echo "== optimised build"
run_suite build-test "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== sanitizer build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp" \
  run_suite build-sanitize "-LE x11|wayland|crash|package" -DCMAKE_BUILD_TYPE=Debug -DMOIRAY_SANITIZE=ON -DMOIRAY_BENCH=OFF
echo "== fuzzing (scripts/fuzz.sh: a clang build, then 60 s over all the targets)"
bash scripts/fuzz.sh 60 || status=1
exit $status
