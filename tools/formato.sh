#!/bin/sh
# Checks that every tracked C++ file is formatted as .clang-format says; names each one that is
# not and exits non-zero. Run from anywhere inside the clone.   tools/formato.sh
# Outside a git checkout (an unpacked archive) it checks every .cpp and .h outside the builds.
set -eu
cd "$(dirname "$0")/.."
CF=${CLANG_FORMAT:-clang-format}
command -v "$CF" >/dev/null 2>&1 || { echo "formato: $CF not found" >&2; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 -r "$CF" --dry-run -Werror
else
  find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 -r "$CF" --dry-run -Werror
fi
echo "formato: every tracked .cpp and .h file is formatted"
