#!/usr/bin/env bash
# Sets up, builds the runtime and the demo game, and runs the demo in its game
# folder (build/demo-game). Without a display it runs headless; with one, in a
# window. Either way in log mode (-C=1), so that the lines the script prints
# (its debug output: the demo ships its debug information) show on the
# terminal. Extra arguments go to tovarrun.
#
# The demo keeps its save in the player's documents folder (the XDG documents
# folder, ~/Documents without one), under Brimwell/TovarDemo/SaveData: each
# run loads what the last one saved.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
# clang, as the test command builds and tests it.
cmake -S . -B build -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
# TOVAR_JOBS (default: one a core) bounds the compiles, as in tools/test.sh.
cmake --build build -j "${TOVAR_JOBS:-$(nproc)}" --target tovarrun demo

if [[ -z "${TOVAR_BACKEND:-}" && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    export TOVAR_BACKEND=headless
fi
if [[ "${TOVAR_BACKEND:-}" == headless ]]; then
    echo "run-demo: no window (headless), log mode"
else
    echo "run-demo: in a window, log mode"
fi

cd build/demo-game
exec ../src/tovarrun -C=1 "$@"
