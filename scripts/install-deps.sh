#!/usr/bin/env bash
# Installs the Debian packages the engine needs to build, test and benchmark.
# Safe to run again: it only installs what is missing.
set -euo pipefail

PACKAGES=(
  cmake g++ ninja-build ccache pkg-config
  libgtest-dev libbenchmark-dev
  libboost-dev zlib1g-dev libyajl-dev
  libsdl2-dev xvfb xauth xdotool x11-apps
  libepoxy-dev libegl-dev libgl-dev libegl-mesa0 libglx-mesa0 libgl1-mesa-dri
  libstb-dev glslang-tools
  libfreetype-dev fonts-dejavu-core
  espeak-ng libespeak-ng-dev
  libvorbis-dev libspeex-dev
  libcurl4-openssl-dev libssl-dev rapidjson-dev libcpp-httplib-dev
  strace
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The engine's own Lua is built from the source of Debian's lua5.2 package,
# kept in a cache folder outside the repository.
bash "$(dirname "$0")/fetch-lua.sh" >/dev/null
