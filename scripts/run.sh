#!/usr/bin/env bash
# Runs the demo game: installs what is missing, builds an optimised engine and
# the packed demo (build/release), and runs the GameEngine program from the
# packed demo folder. With no display it runs headless. Ends with the
# engine's exit status.
# Usage: bash scripts/run.sh          the demo game
#        bash scripts/run.sh legacy   the demo's second game (Demo/legacy): the
#                                     inn's dialog with the node dialogs off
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
if [ "${1:-}" = legacy ]; then
  # The program reads the game below its own folder unless the player's
  # "GameDataFolder" setting names another; a private settings folder names
  # the legacy game's, so the player's own settings are left alone.
  CONFIG=$(mktemp -d)
  trap 'rm -rf "$CONFIG"' EXIT
  mkdir -p "$CONFIG/Kestrove Games"
  printf 'GameDataFolder=%s/legacy/\n' "$(pwd)" > "$CONFIG/Kestrove Games/gameengine.ini"
  export XDG_CONFIG_HOME=$CONFIG
  cd legacy
fi
set +e
"$ENGINE"
status=$?
set -e
echo "GameEngine exited with status $status"
exit $status
