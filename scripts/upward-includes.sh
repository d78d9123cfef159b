#!/usr/bin/env bash
# Counts the #include lines of Engine/GameEngine that run upward: from a folder
# into a folder of a higher layer. Layers in order, lowest first; the program
# (platform/program, once the platform folder is split) stands above them all.
# Prints one line per pair of folders with its count, then the total.
#   bash scripts/upward-includes.sh          counts per pair
#   bash scripts/upward-includes.sh --list   every upward include, file by file
set -euo pipefail
cd "$(dirname "$0")/../Engine/GameEngine"

LAYERS="core containers meta handles resources platform script scene render animation chore
dialog text sound navigation simulation gamelogic online types program"
list=0
[ "${1:-}" = "--list" ] && list=1
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT

grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' --include='*.h' --include='*.cpp' --include='*.inl' . |
  sed -E 's|^\./||; s|:[[:space:]]*#[[:space:]]*include[[:space:]]*"| |; s|"$||' |
  awk -v layers="$LAYERS" '
    BEGIN { n = split(layers, names, /[[:space:]]+/); for (i = 1; i <= n; i++) rank[names[i]] = i }
    # A file or include path belongs to its first folder, except the program
    # half of platform/, which is the top.
    function layer(path) {
      if (path ~ /^platform\/program\//) return "program"
      sub(/\/.*/, "", path)
      return path
    }
    {
      from = layer($1); to = layer($2)
      if ((from in rank) && (to in rank) && rank[to] > rank[from])
        printf "%02d %02d %s -> %s\t%s -> %s\n", rank[from], rank[to], from, to, $1, $2
    }' | sort > "$tmp"

if [ "$list" = 1 ]; then
  cut -f2 "$tmp"
else
  cut -f1 "$tmp" | uniq -c | sed -E 's/^( *[0-9]+) [0-9]+ [0-9]+ /\1  /'
fi
printf "%5d  upward includes in all\n" "$(wc -l < "$tmp")"
