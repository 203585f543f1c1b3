#!/usr/bin/env bash
# Installs what is missing, builds and starts Zelto.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
if [[ -x build/dev/app/zelto ]]; then
    exec build/dev/app/zelto "$@"
fi
# The window program is not there yet: the batch renderer is.
echo "The Zelto window is not built yet; starting the batch renderer zelto-render."
exec build/dev/tools/zelto-render "${@:---help}"
