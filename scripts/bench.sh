#!/usr/bin/env bash
# Builds an optimised engine and runs the benchmarks, writing Google Benchmark JSON.
# The benchmarks run in random interleaving, so none depends on which ran before it.
# Usage: bash scripts/bench.sh [output.json] [extra benchmark flags...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

OUT=$(realpath -m "${1:-build/benchmarks.json}")
shift || true
BUILD_DIR=${BUILD_DIR:-build/release}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/engine-ccache}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF
# The GL draw benchmarks read the effect binaries of the packed demo, which
# they find in the folder they run in: the build folder.
cmake --build "$BUILD_DIR" -j "$(nproc)" --target engine_benchmarks demo
cd "$BUILD_DIR"
./engine_benchmarks --benchmark_format=json --benchmark_out="$OUT" \
  --benchmark_out_format=json --benchmark_enable_random_interleaving=true "$@"
echo "Results written to $OUT"
