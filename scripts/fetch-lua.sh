#!/usr/bin/env bash
# Fetches the source of Debian's lua5.2 package (Lua 5.2.4) into a cache folder
# that every build reuses, outside the repository. The engine builds its own
# Lua from it (single-precision numbers); Debian's liblua5.2 is never linked.
# Prints the folder that holds lua.h, lapi.c, ... (the "src" folder).
# Usage: bash scripts/fetch-lua.sh   (LUA_CACHE_DIR overrides the cache folder)
set -euo pipefail

CACHE=${LUA_CACHE_DIR:-$HOME/.cache/engine-lua}
SRC="$CACHE/lua5.2-5.2.4/src"
if [ -f "$SRC/lapi.c" ]; then
  echo "$SRC"
  exit 0
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# apt-get source needs a deb-src entry for the release the machine runs.
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  . /etc/os-release
  echo "Adding a deb-src entry for ${VERSION_CODENAME}" >&2
  $SUDO tee /etc/apt/sources.list.d/engine-deb-src.sources >/dev/null <<SRCS
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${VERSION_CODENAME}
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRCS
  $SUDO apt-get update -qq >&2
fi
command -v dpkg-source >/dev/null || $SUDO apt-get install -y -qq --no-install-recommends dpkg-dev >&2

mkdir -p "$CACHE"
tmp=$(mktemp -d "$CACHE/fetch.XXXXXX")
fetch() { ( cd "$tmp" && { apt-get source -qq lua5.2=5.2.4-3 >&2 || apt-get source -qq lua5.2 >&2; } ); }
# The source lists may never have been read since the deb-src entry appeared.
fetch || { $SUDO apt-get update -qq >&2 && fetch; }
dir=$(find "$tmp" -maxdepth 1 -type d -name 'lua5.2-5.2.4*' | head -n1)
if [ -z "$dir" ] || [ ! -f "$dir/src/lapi.c" ]; then
  echo "fetch-lua: the lua5.2 source package did not unpack as expected" >&2
  rm -rf "$tmp"
  exit 1
fi
rm -rf "$CACHE/lua5.2-5.2.4"
mv "$dir" "$CACHE/lua5.2-5.2.4"
rm -rf "$tmp"
echo "$SRC"
