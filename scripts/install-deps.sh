#!/usr/bin/env bash
# Installs the Debian 12 packages Zelto needs to build, run and test; installs only what is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev
    libpng-dev  # PNG export
    libmpfr-dev libgmp-dev  # the deep zoom's arbitrary precision
    librsvg2-bin desktop-file-utils appstream shared-mime-info libxml2-utils man-db dpkg-dev lintian  # desktop files, icons, man pages, the .deb and their checks
    clang-format
    clang libclang-rt-14-dev  # the fuzz preset: clang and its libFuzzer
    xvfb xdotool imagemagick  # the real-display check
    slurm-wlm munge ffmpeg  # zoom movies: the cluster test (real Slurm daemons) and the video check
    fonts-inter  # the dialog face: the dialogs' texts fit where their templates put them
    openbox x11-utils  # a window manager and xprop/xwininfo for the real-display tests
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
