#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one of them.
# Usage: bash scripts/fuzz.sh                 (lists the targets)
#        bash scripts/fuzz.sh NAME [SECONDS]  (runs fuzz_NAME, default 180 s)
# Each run starts from the target's seeds (valid inputs the target makes by
# code, written to build/fuzz/seeds/NAME) beside the growing corpus.
# Findings, seeds and the corpus stay under build/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
if ! command -v clang++ >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends clang
fi

BUILD_DIR=${BUILD_DIR:-build/fuzz}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/engine-ccache}
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DENGINE_FUZZ=ON -DENGINE_SANITIZE=ON -DENGINE_TESTS=OFF -DENGINE_BENCHMARKS=OFF >/dev/null

if [ $# -eq 0 ]; then
  echo "Fuzz targets:"
  for f in Engine/Fuzz/*.cpp; do basename "$f" .cpp; done
  exit 0
fi

NAME=$1
SECONDS_TO_RUN=${2:-180}
cmake --build "$BUILD_DIR" -j "$(nproc)" --target "fuzz_$NAME"
mkdir -p "$BUILD_DIR/corpus/$NAME" "$BUILD_DIR/findings/$NAME" "$BUILD_DIR/seeds/$NAME"
FUZZ_WRITE_SEEDS="$BUILD_DIR/seeds/$NAME" "$BUILD_DIR/fuzz_$NAME"
"$BUILD_DIR/fuzz_$NAME" -max_total_time="$SECONDS_TO_RUN" \
  -artifact_prefix="$BUILD_DIR/findings/$NAME/" "$BUILD_DIR/corpus/$NAME" "$BUILD_DIR/seeds/$NAME"
