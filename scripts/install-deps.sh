#!/usr/bin/env bash
# Installs every Debian package the editor, its tests and its benchmarks need.
# Quick when everything is already there: apt is only asked when a package is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools
  qt6-multimedia-dev libqt6svg6 libqt6multimedia6 qt6-qpa-plugins
  qcoro-qt6-dev qt6-translations-l10n
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  librlottie-dev libsoundtouch-dev libssl-dev libqrencode-dev
  libegl-dev libgl1-mesa-dri libopengl-dev libgles-dev libegl-mesa0 mesa-utils-bin
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  pulseaudio pulseaudio-utils libpulse-dev gstreamer1.0-plugins-base
  xvfb xauth x11-utils xdotool imagemagick
  fonts-wqy-microhei fonts-dejavu-core
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
