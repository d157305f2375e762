#!/bin/sh
# Checks that every tracked C++ file is formatted as .clang-format says; names each one that is
# not and exits non-zero. Run from anywhere inside the clone.   tools/formato.sh
set -eu
cd "$(dirname "$0")/.."
CF=${CLANG_FORMAT:-clang-format}
command -v "$CF" >/dev/null 2>&1 || { echo "formato: $CF not found" >&2; exit 1; }
git ls-files -z '*.cpp' '*.h' | xargs -0 -r "$CF" --dry-run -Werror
echo "formato: every tracked .cpp and .h file is formatted"
