#!/usr/bin/env bash
# Every C++ file of the project against the house style in .clang-format,
# with Debian's clang-format 14 (another version may lay out some lines
# differently). Prints the files that differ and exits 1; exit 0 when all
# match. `clang-format -i FILE` mends a file.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$tool" ]; then
    echo "check_format: clang-format is not installed (scripts/deps.sh test installs it)" >&2
    exit 1
fi
mapfile -d '' files < <(find src tests tools bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
bad=0
for f in "${files[@]}"; do
    if ! "$tool" --dry-run --Werror "$f" >/dev/null 2>&1; then
        echo "$f: not in the house style (clang-format -i $f)"
        bad=1
    fi
done
exit $bad
