#!/bin/sh
# A short fuzzing pass over the decoder: builds the clang preset's fuzz
# target and runs it for FUZZ_SECONDS (45 by default); a finding fails.
set -e
cd "$(dirname "$0")/../.."
cmake --preset clang >/dev/null
cmake --build --preset clang --target fuzz_inflate -j8
corpus=build/clang/fuzz-corpus
mkdir -p "$corpus"
build/clang/tests/fuzz/fuzz_inflate -max_total_time="${FUZZ_SECONDS:-45}" -max_len=65536 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" tests/fuzz/seeds
