#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZERTANKI_WERROR=ON -DZERTANKI_TESTS=ON -DZERTANKI_BENCH=ON
cmake --build build
cd build && ctest --output-on-failure -j2
