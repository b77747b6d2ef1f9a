#!/usr/bin/env bash
# Builds the fuzz targets with clang in build/fuzz and runs one: scripts/fuzz.sh TARGET SECONDS
# (TARGET: scan_matrix, number_text, workbook, freexl, stata, reader_protocol, analyzer). Findings land in
# build/fuzz/findings/TARGET, the growing corpus in build/fuzz/corpus/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh TARGET SECONDS}
seconds=${2:-60}
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVARNEXA_FUZZ=ON -DVARNEXA_GUI=OFF -DVARNEXA_TESTS=OFF >/dev/null
cmake --build build/fuzz --target "fuzz_$target" fuzz_seeds -j "${FUZZ_JOBS:-4}" >/dev/null
mkdir -p "build/fuzz/corpus/$target" "build/fuzz/findings/$target"
ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
    "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -max_len=65536 \
    -artifact_prefix="build/fuzz/findings/$target/" "build/fuzz/corpus/$target" "build/fuzz/fuzz/seeds/$target"
