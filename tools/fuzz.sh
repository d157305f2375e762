#!/usr/bin/env bash
# Builds the libFuzzer target for the BMP loader with clang and runs it on a copy of the seed
# corpus.   tools/fuzz.sh [BUILD_DIR [SECONDS]]   (defaults build-fuzz, 30)
# Exits non-zero when the build fails or the fuzzer reports anything (crash, sanitizer report,
# leak, timeout); the input that did it is left in BUILD_DIR.
set -euo pipefail

raiz="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-build-fuzz}"
segundos="${2:-30}"
cxx="${CXX_FUZZ:-clang++}"

# 0 seconds is no fuzzing at all (libFuzzer would read 0 as no time limit).
if [ "$segundos" = 0 ]; then
    echo "fuzz: skipped (0 seconds)"
    exit 0
fi

mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"

# The loader needs nothing of the platform, so it is built alone with the target.
"$cxx" -std=c++20 -g -O1 -Wall -Wextra -I"$raiz" \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
    "$raiz/graph/bmp.cpp" "$raiz/tests/fuzz/fuzz_lerbmp.cpp" -o "$dir/fuzz_lerbmp"

# A fresh copy each run: the fuzzer adds what it finds to its corpus directory.
rm -rf "$dir/corpus"
cp -r "$raiz/tests/fuzz/corpus" "$dir/corpus"

# -close_fd_mask=2 keeps the loader's messages off the log; reports still come through.
cd "$dir"
./fuzz_lerbmp -max_len=4096 -max_total_time="$segundos" -close_fd_mask=2 \
    -print_final_stats=1 -artifact_prefix="$dir/" corpus
