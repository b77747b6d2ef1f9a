#!/usr/bin/env bash
# Builds the R package's tarball with a copy of the engine's sources in tools/source (so that it
# builds wherever it is unpacked) and checks it as CRAN does, without the network (its remote
# checks left out): scripts/r-check.sh [OUTDIR] (default build/rcheck).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:-build/rcheck}" && cd "${1:-build/rcheck}" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# The package as git keeps it, without what an in-place install left in it.
git ls-files -z r | xargs -0 -I{} cp --parents {} "$stage"
mkdir -p "$stage/r/tools/source"
# What the engine's CMake configuration reads (without the tests, the desktop program and the fuzzers).
git ls-files -z CMakeLists.txt LICENSE CHANGELOG.md cmake core workbook analyzer run recover randomstats power load cli bench res \
    | xargs -0 -I{} cp --parents {} "$stage/r/tools/source"
(cd "$out" && rm -rf varnexa_*.tar.gz varnexa.Rcheck && R CMD build "$stage/r" && \
    _R_CHECK_FORCE_SUGGESTS_=false _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_SYSTEM_CLOCK_=false \
    R CMD check --as-cran --no-manual varnexa_*.tar.gz)
# Errors and warnings fail the check; notes are shown.
status=$(grep '^Status:' "$out/varnexa.Rcheck/00check.log")
echo "R CMD check --as-cran: ${status#Status: }"
if grep -qE 'ERROR|WARNING' <<<"$status"; then
    exit 1
fi
