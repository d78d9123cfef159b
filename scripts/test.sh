#!/usr/bin/env bash
# Installs what is missing; builds the engine and its tests optimised, without
# sanitizers or assertions (that build's tools pack the demo game for the
# sanitizer builds too); builds them with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test, among them the fuzz targets
# of Engine/Fuzz built into one replay program (label "fuzz"), each running
# its seeds and the inputs kept in Engine/Fuzz/corpus once; runs the tests labelled
# "display" (a real game window) again under a virtual X server, where they
# do not skip; runs the scene and script programs again in shuffled orders;
# runs the optimised build's tests; then builds the library and the test
# programs of the concurrent layers (TSAN_TESTS) with ThreadSanitizer and runs
# those. Any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/asan}
RELEASE_BUILD_DIR=${RELEASE_BUILD_DIR:-build/release-tests}
TSAN_BUILD_DIR=${TSAN_BUILD_DIR:-build/tsan}
TSAN_TESTS=(platform handles resources script scene render online dialog sound gamelogic simulation)
SHUFFLED_TESTS=(scene script)
JOBS=${JOBS:-$(nproc)}
# The software GL driver starts a rasteriser thread per core for every
# context and wakes them all at each flush: with a core's worth of them the
# demo's runs spent about an eighth more CPU (nearly all system time) for the
# same pictures (renders are byte-identical whatever the thread count). Two
# keep most of the speed-up in wall time.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/engine-ccache}
# A clone in another folder hits the same cache: paths are hashed relative to
# the clone's root, and the build folder's own path is left out of the hash.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

# The sanitizer builds use the default compiler (g++). SANITIZER_CC and
# SANITIZER_CXX choose another for both: with clang (SANITIZER_CC=clang
# SANITIZER_CXX=clang++) they compile in 40-55% less CPU (ThreadSanitizer
# about 30% less). The optimised build, whose code the benchmarks measure,
# always keeps the default compiler.
SANITIZER_COMPILERS=()
if [ -n "${SANITIZER_CXX:-}" ]; then
  SANITIZER_COMPILERS=("-DCMAKE_C_COMPILER=${SANITIZER_CC:-cc}" "-DCMAKE_CXX_COMPILER=$SANITIZER_CXX")
fi

# The optimised build first: its tools pack the sanitizer builds' demo (the
# same bytes, for a fraction of the CPU a sanitizer-built tool takes to start).
# Its engine compiles at -O1 with type-based aliasing (RELEASE_OPT_FLAGS)
# instead of CMake's -O3 for Release: still optimised without assertions, and
# code that breaks the aliasing rules still breaks here, for about 30% less
# CPU than -O2 (about 45% less than -O3; the benchmark build keeps -O3).
RELEASE_OPT_FLAGS=${RELEASE_OPT_FLAGS:--O1 -fstrict-aliasing -DNDEBUG}
cmake -S . -B "$RELEASE_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_BENCHMARKS=OFF \
  "-DCMAKE_CXX_FLAGS_RELEASE=$RELEASE_OPT_FLAGS" "-DCMAKE_C_FLAGS_RELEASE=$RELEASE_OPT_FLAGS"
cmake --build "$RELEASE_BUILD_DIR" -j "$JOBS"
DEMO_TOOLS_DIR=$(cd "$RELEASE_BUILD_DIR" && pwd)

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${SANITIZER_COMPILERS[@]}" \
  -DENGINE_SANITIZE=ON -DENGINE_BENCHMARKS=OFF "-DENGINE_DEMO_TOOLS_DIR=$DEMO_TOOLS_DIR"
cmake --build "$BUILD_DIR" -j "$JOBS"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"

# The real-window tests, on a virtual display; the desktop libraries' own
# process-long allocations are not reported.
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-display.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -L display

# No test may depend on the tests run before it (the programs run in their
# build folder, as under ctest).
for program in "${SHUFFLED_TESTS[@]}"; do
  (cd "$BUILD_DIR" && "./${program}_tests" --gtest_shuffle --gtest_repeat=3 --gtest_brief=1)
done

# Behaviour never depends on assertions or sanitizers: the same tests, optimised.
ctest --test-dir "$RELEASE_BUILD_DIR" --output-on-failure -j "$JOBS"

if [ "${SKIP_TSAN:-0}" != 1 ]; then
  tsan_folders=$(IFS=';'; echo "${TSAN_TESTS[*]}")
  cmake -S . -B "$TSAN_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${SANITIZER_COMPILERS[@]}" \
    -DENGINE_SANITIZE_THREAD=ON -DENGINE_BENCHMARKS=OFF "-DENGINE_TEST_FOLDERS=$tsan_folders" \
    "-DENGINE_DEMO_TOOLS_DIR=$DEMO_TOOLS_DIR" -DENGINE_CONTENT_TOOLS=OFF
  cmake --build "$TSAN_BUILD_DIR" -j "$JOBS"
  # scripts/tsan.supp: reports inside system libraries the tests use.
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp}
  # The software GL driver's own worker threads race inside the driver; one
  # driver thread keeps the report to our code.
  export LP_NUM_THREADS=0
  ctest --test-dir "$TSAN_BUILD_DIR" --output-on-failure -j "$JOBS"
fi
