#!/usr/bin/env bash
# Installs what building and playing need, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh play
cmake --preset play >/dev/null
cmake --build --preset play
exec build-play/app/zertanki "$@"
