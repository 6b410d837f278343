#!/usr/bin/env bash
# Sets up, builds the runtime and the demo game, and runs the demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target tovarrun
cd build/demo-game
exec ../src/tovarrun "$@"
