#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and `make run` need.
# As root it runs apt-get itself; otherwise it prints the exact line to run and fails.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  libmagick++-dev imagemagick
  fonts-liberation2 fonts-liberation
  xvfb xdotool x11-utils poppler-utils
  clang libclang-rt-14-dev
  python3
  desktop-file-utils appstream shared-mime-info
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
line="apt-get update && apt-get install -y ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:" >&2
  echo "  sudo sh -c '$line'" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
