#!/usr/bin/env bash
# Installs every build and test dependency of Quillcast on Debian 12 with apt-get.
# Does nothing when everything is already present.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-websockets-dev libqt6sql6-sqlite libgl-dev libfontconfig-dev
  nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev
  chromium xvfb xauth fonts-noto-cjk fonts-noto-color-emoji jq python3
  valgrind
)

missing=()
for package in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}" >&2
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
