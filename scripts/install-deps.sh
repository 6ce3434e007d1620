#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qtbase5-dev qttools5-dev qttools5-dev-tools
  libqt5serialport5-dev libqt5charts5-dev libqt5opengl5-dev libqt5svg5-dev
  qtconnectivity5-dev
  libsqlcipher-dev sqlcipher
  libsodium-dev
  libxlsxwriter-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  fonts-wqy-zenhei
  xvfb xauth
  poppler-utils python3-openpyxl
  socat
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

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
