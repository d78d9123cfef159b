#!/usr/bin/env bash
# Counts the #include lines of Engine/GameEngine that run upward: from a folder
# into a folder of a higher layer. Layers in order, lowest first; the program
# (platform/program) stands above them all. The platform's low services
# (platform/base: threads, pools, job memory, timers, the console) stand at the
# platform's place and every layer may include them, so includes into them are
# not counted as upward (a last line says how many come from lower folders);
# their own includes into anything above resources/ are.
# Prints one line per pair of folders with its count, then the total.
#   bash scripts/upward-includes.sh          counts per pair
#   bash scripts/upward-includes.sh --list   every upward include, file by file
set -euo pipefail
cd "$(dirname "$0")/../Engine/GameEngine"

LAYERS="core containers meta handles resources base script scene render animation chore
dialog text sound navigation simulation gamelogic online types program"
list=0
[ "${1:-}" = "--list" ] && list=1
tmp=$(mktemp)
base=$(mktemp)
trap 'rm -f "$tmp" "$base"' EXIT

grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' --include='*.h' --include='*.cpp' --include='*.inl' . |
  sed -E 's|^\./||; s|:[[:space:]]*#[[:space:]]*include[[:space:]]*"| |; s|"$||' |
  awk -v layers="$LAYERS" '
    BEGIN { n = split(layers, names, /[[:space:]]+/); for (i = 1; i <= n; i++) rank[names[i]] = i }
    # A file or include path belongs to its first folder, except the two
    # halves of platform/: the low services and the program on top.
    function layer(path) {
      if (path ~ /^platform\/program\//) return "program"
      if (path ~ /^platform\/base\//) return "base"
      sub(/\/.*/, "", path)
      return path
    }
    {
      from = layer($1); to = layer($2)
      if (to == "base" && (from in rank) && rank[from] < rank["base"]) { printf "zz zz below -> base\t%s -> %s\n", $1, $2; next }
      if ((from in rank) && (to in rank) && rank[to] > rank[from])
        printf "%02d %02d %s -> %s\t%s -> %s\n", rank[from], rank[to], from, to, $1, $2
    }' | sort > "$tmp"
grep '^zz ' "$tmp" > "$base" || true
sed -i '/^zz /d' "$tmp"

if [ "$list" = 1 ]; then
  cut -f2 "$tmp"
else
  cut -f1 "$tmp" | uniq -c | sed -E 's/^( *[0-9]+) [0-9]+ [0-9]+ /\1  /'
fi
printf "%5d  upward includes in all\n" "$(wc -l < "$tmp")"
printf "%5d  includes of platform/base from lower folders (allowed)\n" "$(wc -l < "$base")"
