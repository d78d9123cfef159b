#!/usr/bin/env bash
# Runs the demo game: installs what is missing, builds an optimised engine and
# the packed demo (build/release), and runs the GameEngine program from the
# packed demo folder. With no display it runs headless. Ends with the
# engine's exit status.
# Usage: bash scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/release}
JOBS=${JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/engine-ccache}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DENGINE_SANITIZE=OFF -DENGINE_TESTS=OFF -DENGINE_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target GameEngine demo

ENGINE="$(pwd)/$BUILD_DIR/GameEngine"
cd "$BUILD_DIR/Demo"
set +e
"$ENGINE"
status=$?
set -e
echo "GameEngine exited with status $status"
exit $status
