#!/usr/bin/env bash
# Builds Moiray and runs it. Arguments go to the program (default "/s").
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMOIRAY_TESTS=OFF -DMOIRAY_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
if [ $# -eq 0 ]; then set -- /s; fi
exec build/moiray "$@"
