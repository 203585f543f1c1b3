#!/usr/bin/env bash
# Checks every tracked C++ file against the repository's .clang-format without changing any;
# lists the files off the style and fails. Fix them with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."

count=$(git ls-files -- '*.cpp' '*.h' | wc -l)
mapfile -t off < <(git ls-files -z -- '*.cpp' '*.h' |
    xargs -0 -r -n 8 -P "$(nproc)" sh -c '
        for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' _ |
    sort)
if ((${#off[@]} > 0)); then
    echo "Not formatted with .clang-format (clang-format -i these):" >&2
    printf '  %s\n' "${off[@]}" >&2
    exit 1
fi
echo "Format: all $count C++ files follow .clang-format."
