#!/usr/bin/env bash
# Installs the Debian packages the kit builds, tests and demonstrates with.
# Idempotent: only packages that are missing are installed, so a second run does nothing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev libfontconfig-dev libx11-dev libxext-dev
  qt6-base-dev xvfb xauth xdotool x11-apps x11-utils
  fonts-ipafont-mincho fonts-ipafont-gothic fonts-ipafont fonts-liberation fonts-liberation2
  imagemagick locales libclang-rt-14-dev libpng-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-x
  python3-numpy python3-pytest
)
# OpenCV is only needed to compare speed in bench/; set TESSEL_SETUP_BENCH=1 to add it.
if [[ "${TESSEL_SETUP_BENCH:-0}" == 1 ]]; then packages+=(libopencv-dev); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A Shift-JIS locale lets the tests check what the tools print under a Japanese code page.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.sjis$'; then
  if command -v localedef >/dev/null; then
    localedef --no-warnings=ascii -f SHIFT_JIS -i ja_JP ja_JP.SJIS 2>/dev/null || true
  fi
fi
# A locale with a decimal comma lets the tests check that the settings file keeps its "." anyway.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if command -v localedef >/dev/null; then
    localedef -f UTF-8 -i de_DE de_DE.UTF-8 2>/dev/null || true
  fi
fi
