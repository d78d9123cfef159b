#!/usr/bin/env bash
# Measures how the engine's frame cost grows with the characters a scene
# holds: builds the optimised engine and the packed demo (build/bench, as the
# benchmarks are built), then runs the demo headless with N copies of the
# guard in the courtyard (Demo/demo_scale.lua: each with its style idle, its
# caption and its footsteps, walking paths over the walk boxes), once drawn
# and once with rendering held back, REPEAT times each, the runs of every N
# and mode interleaved. Prints per N the main thread's CPU per frame (median
# and 99th percentile over the measured window, drawn and held back), the
# render thread's CPU per drawn frame, the pools' and the rest's CPU per
# drawn frame, the peak
# memory and the scene-open time. docs/testing.md says how to read it.
# Usage: bash scripts/scale.sh [N...]     (default: 10 50, a few minutes)
# Environment: REPEAT (2), SCALE_SIZE (320x180), DEMO_SCALE_WARMUP (30),
#              DEMO_SCALE_FRAMES (90), DEMO_SCALE_SAVES (0), BUILD_DIR
#              (build/bench), JOBS (6)
set -euo pipefail
cd "$(dirname "$0")/.."

COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(10 50)
export DEMO_SCALE_WARMUP=${DEMO_SCALE_WARMUP:-30} DEMO_SCALE_FRAMES=${DEMO_SCALE_FRAMES:-90}
REPEAT=${REPEAT:-2}
BUILD_DIR=${BUILD_DIR:-build/bench}
JOBS=${JOBS:-6}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/engine-ccache}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_BENCHMARKS=ON -DENGINE_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target GameEngine demo >/dev/null

ENGINE="$(pwd)/$BUILD_DIR/GameEngine"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
echo "load before: $(uptime)"
for ((run = 1; run <= REPEAT; ++run)); do
  for n in "${COUNTS[@]}"; do
    for mode in drawn held; do
      home="$OUT/home"
      # A runtime folder of its own: one copy of the game runs per user, and a
      # game already running elsewhere would otherwise stop every run here.
      mkdir -p "$home" "$OUT/run"
      chmod 700 "$OUT/run"
      log="$OUT/$n.$mode.$run"
      # Capture mode steps a fixed 1/30 s and finishes loads before drawing;
      # its frame is never reached: the crowd script ends the run.
      (cd "$BUILD_DIR/Demo" && HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$OUT/run" \
        ENGINE_CAPTURE_FILE="$OUT/never.png" ENGINE_CAPTURE_FRAME=1000000 \
        ENGINE_CAPTURE_SIZE="${SCALE_SIZE:-320x180}" ENGINE_FRAME_CPU_FILE="$log.frames" \
        DEMO_SCALE_CHARACTERS="$n" DEMO_SCALE_HELD=$([ $mode = held ] && echo 1 || echo 0) \
        "$ENGINE" >"$log.out" 2>&1) || { echo "N=$n $mode run $run failed:"; tail -5 "$log.out"; exit 1; }
    done
  done
done
echo "load after: $(uptime)"

python3 - "$OUT" "${COUNTS[@]}" <<'PY'
import glob, re, statistics, sys

out, counts = sys.argv[1], [int(n) for n in sys.argv[2:]]

def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]

def read(path):
    text = open(path + ".out").read()
    ready = re.search(r"Demo scale: (\d+) of (\d+) guards in the courtyard after \d+ frames \(frame (\d+) to (\d+)\)", text)
    window = re.search(r"Demo scale: measured frames (\d+) to (\d+)", text)
    if not ready or not window:
        sys.exit("no measured window in " + path + ".out")
    frames, peak = {}, 0
    for line in open(path + ".frames"):
        f = line.split()
        if f[0] == "peak":
            peak = int(f[1])
        else:
            frames[int(f[0])] = [int(v) for v in f[1:]]
    first, last = int(window.group(1)), int(window.group(2))
    rows = [frames[i] for i in range(first, last + 1) if i in frames]
    opening = sum(frames[i][5] for i in range(int(ready.group(3)), int(ready.group(4)) + 1) if i in frames)
    return rows, peak, opening / 1e6, int(ready.group(1))

print("%6s %6s | %16s %16s | %9s %9s %9s | %8s %9s" % ("N", "guards", "main drawn ms", "main held ms",
      "render ms", "pools ms", "rest ms", "peak MB", "open ms"))
print("%6s %6s | %16s %16s | %9s %9s %9s | %8s %9s" % ("", "", "median   p99", "median   p99", "median",
      "median", "median", "", "median"))
for n in counts:
    drawn, held, peaks, opens, made = [], [], [], [], 0
    for path in sorted(set(p.rsplit(".", 1)[0] for p in glob.glob("%s/%d.drawn.*" % (out, n)))):
        rows, peak, opening, made = read(path)
        drawn += rows
        peaks.append(peak)
        opens.append(opening)
    for path in sorted(set(p.rsplit(".", 1)[0] for p in glob.glob("%s/%d.held.*" % (out, n)))):
        held += read(path)[0]
    ms = lambda rows, k: [r[k] / 1e6 for r in rows]
    md, mh = ms(drawn, 1), ms(held, 1)
    # Drawn frames only for the render thread (a held frame presents again).
    print("%6d %6d | %7.2f %8.2f %7.2f %8.2f | %9.2f %9.2f %9.2f | %8.0f %9.0f" % (
        n, made, statistics.median(md), pct(md, 99), statistics.median(mh), pct(mh, 99),
        statistics.median(ms([r for r in drawn if r[0]], 2) or [0]), statistics.median(ms(drawn, 3)),
        statistics.median(ms(drawn, 4)), max(peaks) / 2**20, statistics.median(opens)))

# Saves (DEMO_SCALE_SAVES): the main thread's CPU of a save's frame less the
# median of the five frames before and the five after it (other saves'
# frames left out), the first save of a run apart from the later ones.
extra = {}
for path in sorted(set(p.rsplit(".", 1)[0] for p in glob.glob("%s/*.*.*" % out) if not p.endswith("never.png"))):
    at = [int(f) for f in re.findall(r"Demo scale: saved at frame (\d+)", open(path + ".out").read())]
    if not at:
        continue
    frames = {}
    for line in open(path + ".frames"):
        f = line.split()
        if f[0] != "peak":
            frames[int(f[0])] = int(f[2])
    n, mode = int(path.rsplit("/", 1)[1].split(".")[0]), path.split(".")[-2]
    for k, f in enumerate(at):
        near = [frames[i] for i in list(range(f - 5, f)) + list(range(f + 1, f + 6)) if i in frames and i not in at]
        if f in frames and near:
            extra.setdefault((n, mode, k == 0), []).append((frames[f] - statistics.median(near)) / 1e6)
if extra:
    print("\n%6s %6s %6s | %5s %14s %8s" % ("N", "mode", "save", "saves", "extra main ms", "max"))
    for (n, mode, first), values in sorted(extra.items(), key=lambda e: (e[0][0], e[0][1], not e[0][2])):
        print("%6d %6s %6s | %5d %14.2f %8.2f" % (n, mode, "first" if first else "later", len(values),
              statistics.median(values), max(values)))
PY
