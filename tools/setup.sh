#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Does nothing when they are all present; needs root (or sudo) otherwise.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libogg-dev libvorbis-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev libcurl4-openssl-dev libssl-dev
  libicu-dev libffi-dev libgl-dev libegl-dev libgles-dev mesa-common-dev
  libegl-mesa0 libgl1-mesa-dri
  fonts-noto-cjk xfonts-base xvfb xdotool
  clang libclang-rt-14-dev lld
  lua5.4 liblua5.4-dev
  libpixman-1-dev
  libcairo2-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
