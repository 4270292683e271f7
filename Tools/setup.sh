#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev lld ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsparsehash-dev libabsl-dev rapidjson-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libpng-dev libjpeg62-turbo-dev libx11-dev xvfb
  zlib1g-dev lzma-dev xz-utils libcurl4-openssl-dev libssl-dev openssl
  libbox2d-dev libglu1-mesa-dev libbullet-dev flex bison
  libfreetype-dev fonts-liberation2 fonts-dejavu-core
  libsndfile1-dev libmpg123-dev libxmp-dev
  libutf8proc-dev libpcre2-dev libxml2-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
