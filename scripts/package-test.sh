#!/usr/bin/env bash
# Builds the Debian package from a release build and tries it as a user would: lintian, then
# `apt-get install ./zelto_*.deb`, the installed programs run headless, and the package removed.
# Skips (exit 0, with the reason) where it cannot install a package: not root, or an apt that
# cannot install a local file. Usage: scripts/package-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build/package

skip() {
    echo "package test skipped: $*"
    exit 0
}
[[ $(id -u) -eq 0 ]] || skip "installing a package needs root"
command -v apt-get >/dev/null || skip "no apt-get on this machine"
apt_version=$(dpkg-query -W -f='${Version}' apt 2>/dev/null || echo 0)
dpkg --compare-versions "$apt_version" ge 1.1 || skip "apt $apt_version cannot install a local .deb"
if dpkg-query -W -f='${Status}' zelto 2>/dev/null | grep -q 'install ok installed'; then
    # Someone's own zelto package is not ours to replace and remove.
    [[ -f $build/.installed-by-package-test ]] || skip "a zelto package is installed already"
fi

# The release preset as the README builds it (hardened as Debian builds its packages, without
# tests or benchmarks), only in a directory of its own.
cmake --preset release -B "$build" >/dev/null
cmake --build "$build"
rm -f "$build"/zelto_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/zelto_*.deb)
echo "built $deb"
dpkg-deb --field "$deb" Depends

# Lintian: errors fail the test; warnings are listed.
lintian_out=$(lintian --tag-display-limit 0 "$deb" 2>&1 || true)
echo "$lintian_out"
if grep -q '^E: ' <<<"$lintian_out"; then
    echo "lintian reports errors" >&2
    exit 1
fi

touch "$build/.installed-by-package-test"
export DEBIAN_FRONTEND=noninteractive
cleanup() {
    apt-get remove -y -qq zelto >/dev/null 2>&1 || true
    rm -f "$build/.installed-by-package-test"
}
trap cleanup EXIT
apt-get install -y -qq "$deb" >/dev/null

# The installed programs, on a fresh account, from another directory.
bash "$root/tests/install/check_installed.sh" /usr "$(dpkg-deb --field "$deb" Version)"
# The window starts and keeps running until it is closed (here: terminated after a while).
work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT
mkdir -p "$work/home"
cd "$work"
status=0
env -i PATH=/usr/bin:/bin HOME="$work/home" QT_QPA_PLATFORM=offscreen timeout 5 zelto \
    >"$work/zelto.log" 2>&1 || status=$?
if [[ $status -ne 124 ]]; then
    echo "the installed zelto ended by itself with status $status:" >&2
    cat "$work/zelto.log" >&2
    exit 1
fi
man -w zelto >/dev/null && man -w zelto-render >/dev/null
echo "package $deb: built, lintian without errors, installed, run and removed"
