#!/usr/bin/env bash
# Installs what is missing, builds what the window needs (the window, the renderer that computes
# the seed images, the arrow-control module, the help text and the seeds) and starts Zelto.
# Arguments go to the program: `bash scripts/start.sh images/TOWER.ZIM`.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target zelto zelto-render
exec build/dev/app/zelto "$@"
