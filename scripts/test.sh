#!/usr/bin/env bash
# Installs what is missing, checks the format, builds everything and runs every test headless:
# once as built for use, once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Before any build: a file off the style fails the run at once, with the list.
bash scripts/check-format.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake --preset dev -DZELTO_BUILD_EXAMPLES=ON
cmake --build --preset dev
ctest --preset dev -j "$jobs"

cmake --preset asan -DZELTO_BUILD_EXAMPLES=ON
cmake --build --preset asan
ctest --preset asan -j "$jobs"

# The Debian package: built, checked with lintian, installed, run and removed (skipped with the
# reason where this machine cannot install a package).
bash scripts/package-test.sh
