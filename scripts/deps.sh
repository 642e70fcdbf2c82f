#!/usr/bin/env bash
# Installs the Debian packages the build needs, skipping those already present. The GL device
# draws with Mesa (EGL's surfaceless platform and llvmpipe, libgl1-mesa-dri); its window test
# runs SDL2 under Xvfb. The build's sound tool has the hunter's voice lines spoken by espeak-ng;
# sox measures the sound a run captured (the README's check of --capture-audio).
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libpng-dev libfftw3-dev libbullet-dev libembree-dev librecast-dev nlohmann-json3-dev libvorbis-dev clang
          libclang-rt-14-dev lld
          flex bison libfreetype-dev fonts-dejavu-core
          libegl-dev libopengl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev xvfb xauth
          espeak-ng sox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
