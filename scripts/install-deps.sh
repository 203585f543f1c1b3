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

# Another package manager (an unattended upgrade, a second terminal) may hold dpkg's or apt's
# locks: wait for it a bounded while rather than fail at once, then say what is in the way.
wait_seconds=${ZELTO_APT_LOCK_WAIT:-600}
read -r -a locks <<<"${ZELTO_APT_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock}"

# The first of the lock files that a process holds a lock on (from /proc/locks), if any.
held_lock() {
    local f id
    for f in "${locks[@]}"; do
        [[ -e $f ]] || continue
        # /proc/locks names a file as MAJOR:MINOR:INODE, the numbers in hex.
        id=$(stat -c '%D %i' "$f") || continue
        local dev=${id% *} ino=${id#* }
        local major=$((16#$dev >> 8)) minor=$((16#$dev & 0xff))
        if awk -v want="$(printf '%02x:%02x:%d' "$major" "$minor" "$ino")" \
            '$0 ~ /->/ { next } { for (i = 1; i <= NF; i++) if ($i == want) found = 1 } END { exit !found }' \
            /proc/locks; then
            echo "$f"
            return 0
        fi
    done
    return 1
}

waited=0
while lock=$(held_lock); do
    if ((waited == 0)); then
        echo "Waiting up to ${wait_seconds} s for another package manager to release $lock ..."
    fi
    if ((waited >= wait_seconds)); then
        echo "install-deps.sh: another package manager still holds $lock after ${wait_seconds} s;" \
            "let it finish (or stop it) and run this script again." >&2
        exit 1
    fi
    sleep 1
    waited=$((waited + 1))
done

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Should another one start between the check and here, apt itself waits the rest of the while.
apt_wait=(-o "DPkg::Lock::Timeout=$((wait_seconds > waited ? wait_seconds - waited : 1))")
if ! "${sudo_cmd[@]}" apt-get "${apt_wait[@]}" update -qq ||
    ! "${sudo_cmd[@]}" apt-get "${apt_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "install-deps.sh: apt-get failed (see above); if another package manager held its lock," \
        "run this script again once it has finished." >&2
    exit 1
fi
