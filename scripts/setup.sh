#!/usr/bin/env bash
# Installs with apt whatever a fresh Debian machine lacks to build and test TALVORN.
set -euo pipefail
pkgs=(g++ cmake ninja-build python3 libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev libgl-dev xvfb xauth ccache zlib1g-dev valgrind)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
