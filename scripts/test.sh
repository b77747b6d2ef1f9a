#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once optimised with warnings as errors,
# once under AddressSanitizer and UndefinedBehaviorSanitizer, and the threaded tests under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/ensure-locale.sh de_DE.UTF-8
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== optimised build"
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DVARNEXA_TESTS=ON -DVARNEXA_WERROR=ON
ctest --test-dir build/release --output-on-failure -j "$jobs"

# Before the package, which carries the site.
echo "== Documentation site (mkdocs build --strict, then checked in headless Chromium)"
scripts/docs-check.sh build/docs-shots

echo "== Debian package and source tarball (the package unpacked into a scratch root and run)"
scripts/package-check.sh build/release

echo "== Python package (Debian's python3, its packages only: no download)"
# Debian's interpreter by its path: a python3 found first on PATH may lack Debian's packages.
/usr/bin/python3 -m venv --system-site-packages build/venv
PIP_DISABLE_PIP_VERSION_CHECK=1 VARNEXA_CMAKE_BUILD_DIR="$PWD/build/python" VARNEXA_CMAKE_ARGS=-DVARNEXA_WERROR=ON \
    build/venv/bin/pip install --quiet --no-index --no-build-isolation ./python
VARNEXA_CLI="$PWD/build/release/cli/varnexa-cli" build/venv/bin/python -m pytest python/tests -q -p no:cacheprovider
# A wheel (over the same CMake build) and an sdist that carries the engine's sources.
rm -rf build/dist
PIP_DISABLE_PIP_VERSION_CHECK=1 VARNEXA_CMAKE_BUILD_DIR="$PWD/build/python" VARNEXA_CMAKE_ARGS=-DVARNEXA_WERROR=ON \
    build/venv/bin/pip wheel --quiet --no-deps --no-index --no-build-isolation -w build/dist ./python
/usr/bin/python3 -m build --sdist --no-isolation --outdir build/dist python >/dev/null
tar -tzf build/dist/varnexa-*.tar.gz >build/dist/sdist-files.txt
grep -qx 'varnexa-[^/]*/engine/CMakeLists.txt' build/dist/sdist-files.txt
ls build/dist

echo "== R package (installed into build/rlib, its engine built in build/r-engine)"
scripts/r-test.sh build/release
echo "== R package tarball (R CMD build, then R CMD check --as-cran without the network)"
scripts/r-check.sh build/rcheck

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEXA_TESTS=ON -DVARNEXA_WERROR=ON "-DVARNEXA_SANITIZE=address;undefined"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs"

echo "== ThreadSanitizer (threaded tests)"
scripts/build.sh build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEXA_TESTS=ON -DVARNEXA_WERROR=ON -DVARNEXA_SANITIZE=thread
# TSan needs the address layout it was built for; newer kernels randomise more than it expects.
tsan_run=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
    tsan_run=(setarch "$(uname -m)" -R)
fi
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" "${tsan_run[@]}" ctest --test-dir build/tsan --output-on-failure -j "$jobs" \
    -L threaded

echo "== fuzz smoke (a few seconds per target; a crash fails the run)"
for t in scan_matrix number_text workbook stata reader_protocol analyzer; do scripts/fuzz.sh "$t" 6; done
