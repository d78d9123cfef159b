#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one of them.
# Usage: bash scripts/fuzz.sh                 (builds every target)
#        bash scripts/fuzz.sh --list          (lists the targets)
#        bash scripts/fuzz.sh NAME [SECONDS]  (builds and runs fuzz_NAME, default 180 s)
# Each run starts from the target's seeds (valid inputs the target makes by
# code, written to build/fuzz/seeds/NAME) beside the growing corpus.
# Findings, seeds and the corpus stay under build/fuzz/. A finding worth
# keeping goes to Engine/Fuzz/corpus/NAME/, which the sanitizer build's tests
# replay (ctest -L fuzz); build/asan/fuzz_replay NAME FILE replays one input there.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = --list ]; then
  for f in Engine/Fuzz/*.cpp; do basename "$f" .cpp; done
  exit 0
fi

bash scripts/install-deps.sh
if ! command -v clang++ >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get install -y -qq --no-install-recommends clang
fi

BUILD_DIR=${BUILD_DIR:-build/fuzz}
JOBS=${JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/engine-ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# The default linker: gold warns about every local symbol of clang's
# sanitizer runtime that the fuzzer's programs export.
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DENGINE_FUZZ=ON -DENGINE_SANITIZE=ON -DENGINE_TESTS=OFF -DENGINE_BENCHMARKS=OFF \
  -DENGINE_GOLD_LINKER=OFF >/dev/null

if [ $# -eq 0 ]; then
  targets=()
  for f in Engine/Fuzz/*.cpp; do targets+=("fuzz_$(basename "$f" .cpp)"); done
  cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"
  echo "${#targets[@]} fuzz targets built in $BUILD_DIR"
  exit 0
fi

NAME=$1
SECONDS_TO_RUN=${2:-180}
if [ ! -f "Engine/Fuzz/$NAME.cpp" ]; then
  echo "no fuzz target $NAME (bash scripts/fuzz.sh --list lists them)" >&2
  exit 1
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target "fuzz_$NAME"
mkdir -p "$BUILD_DIR/corpus/$NAME" "$BUILD_DIR/findings/$NAME" "$BUILD_DIR/seeds/$NAME"
FUZZ_WRITE_SEEDS="$BUILD_DIR/seeds/$NAME" "$BUILD_DIR/fuzz_$NAME"
corpus=("$BUILD_DIR/corpus/$NAME" "$BUILD_DIR/seeds/$NAME")
[ -d "Engine/Fuzz/corpus/$NAME" ] && corpus+=("Engine/Fuzz/corpus/$NAME")
"$BUILD_DIR/fuzz_$NAME" -max_total_time="$SECONDS_TO_RUN" \
  -artifact_prefix="$BUILD_DIR/findings/$NAME/" "${corpus[@]}"
