#!/usr/bin/env bash
# Regenerates the demo's reference pictures in Demo/reference/ from the
# headless capture: builds the engine, the packed demo and the platform
# tests, then runs the picture tests in their update mode, which write each
# picture and the GL renderer string that drew it beside it: the courtyard
# (courtyard.png), the guard's line as it is revealed (subtitle.png), the
# fountain's spray (fountain.png) and the navigation camera following the
# guard to the gate (walk.png).
# Look at the pictures before committing them: the comparison only accepts
# what they show.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build/asan}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/engine-ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=ON -DENGINE_BENCHMARKS=OFF \
    "-DENGINE_TEST_FOLDERS=platform"
fi
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" --target platform_tests
mkdir -p Demo/reference
# The references are made with the software rasteriser, which CI uses too.
(cd "$BUILD_DIR" && LIBGL_ALWAYS_SOFTWARE=1 ENGINE_UPDATE_REFERENCE=1 \
  ./platform_tests --gtest_filter='GameEnginePicture.*')
for name in courtyard subtitle fountain walk; do
  echo "Written: Demo/reference/$name.png, drawn by $(cat Demo/reference/$name.renderer.txt)"
done
