#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  ninja-build ccache lld
  qtbase5-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n
  libqt5serialport5-dev libqt5charts5-dev libqt5opengl5-dev libqt5svg5-dev
  qtconnectivity5-dev
  libsqlcipher-dev sqlcipher
  libsodium-dev
  libxlsxwriter-dev zlib1g-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  fonts-wqy-zenhei
  xvfb xauth
  poppler-utils python3-openpyxl
  socat
  # The tests mount FAT and exFAT sticks through FUSE, as desktops do.
  fuse3 fusefat exfat-fuse dosfstools exfatprogs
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

# A fresh machine often runs its own package updates at first boot and holds
# the package locks for minutes. Wait for them instead of failing: apt waits
# for the dpkg lock by itself when asked to, and a run that still finds a
# lock taken (the package lists' lock, or an older apt) is tried again.
lock_wait_seconds=${HM_APT_LOCK_WAIT:-900}
apt_options=(-o "DPkg::Lock::Timeout=${lock_wait_seconds}")

apt_with_wait() {
  local deadline=$((SECONDS + lock_wait_seconds))
  local log
  log=$(mktemp)
  local status
  while true; do
    status=0
    $SUDO apt-get "${apt_options[@]}" "$@" 2>"$log" || status=$?
    cat "$log" >&2
    if [ "$status" -eq 0 ]; then
      rm -f "$log"
      return 0
    fi
    if grep -qiE 'could not get lock|unable to acquire|is another process using it' "$log" \
       && [ "$SECONDS" -lt "$deadline" ]; then
      echo "install-deps: the package system is busy, waiting..." >&2
      sleep 10
      continue
    fi
    rm -f "$log"
    return "$status"
  done
}

apt_with_wait update -q
apt_with_wait install -y -q --no-install-recommends "${missing[@]}"
