#!/usr/bin/env bash
# Builds the Debian package and the source tarball from a configured build folder, unpacks the
# package into a scratch root and runs the installed tool there, on a text file and a workbook
# (so that it finds its reader in libexec and its workbook writer in lib), and runs lintian:
# scripts/package-check.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
rm -f "$build"/varnexa_*.deb "$build"/varnexa-*.tar.gz
log=$build/package.log
{ (cd "$build" && cpack -G DEB) && cmake --build "$build" --target package_source; } >"$log" 2>&1 || { cat "$log"; exit 1; }
deb=$(ls "$build"/varnexa_*.deb)
tarball=$(ls "$build"/varnexa-*.tar.gz)
echo "$deb:"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print "  " $6}'

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
cli=$root/usr/bin/varnexa-cli
for f in "$root/usr/bin/varnexa" "$cli" "$root/usr/libexec/varnexa/varnexa-workbook-reader" \
         "$root/usr/share/man/man1/varnexa-cli.1.gz" "$root/usr/share/man/man1/varnexa.1.gz" \
         "$root/usr/share/applications/varnexa.desktop" \
         "$root/usr/share/icons/hicolor/scalable/apps/varnexa.svg" "$root/usr/share/doc/varnexa/copyright"; do
    test -e "$f" || { echo "missing from the package: ${f#"$root"}" >&2; exit 1; }
done
# The documentation site goes with the package once it has been built.
site=$(cmake -L -N "$build" 2>/dev/null | sed -n 's/^VARNEXA_DOCS_SITE:PATH=//p')
if [ -n "$site" ] && [ -e "$site/index.html" ]; then
    test -e "$root/usr/share/doc/varnexa/html/index.html" || { echo "missing from the package: the documentation site" >&2; exit 1; }
fi
test ! -e "$root/usr/bin/varnexa-workbook-reader" || { echo "the reader belongs in libexec, not bin" >&2; exit 1; }
expected=$("$build/cli/varnexa-cli" analyze examples/three-users.txt)
diff <(echo "$expected") <("$cli" analyze examples/three-users.txt)
diff <(echo "$expected") <("$cli" analyze r/inst/extdata/three-users.xlsx)
"$cli" analyze --format tidy -o "$root/out.xlsx" examples/three-users.txt
test -s "$root/out.xlsx"
"$cli" --version

echo "$tarball:"
tar -tzf "$tarball" >"$root/source.txt"
for f in CMakeLists.txt LICENSE CITATION.cff CHANGELOG.md core/ cmake/Packaging.cmake; do
    grep -qx "varnexa-[^/]*/$f" "$root/source.txt" || { echo "missing from the source tarball: $f" >&2; exit 1; }
done
if grep -qE '^varnexa-[^/]*/(build[^/]*|\.git)/' "$root/source.txt"; then
    echo "the source tarball holds build output or git's files" >&2
    exit 1
fi
echo "  $(wc -l <"$root/source.txt") entries"

# Errors fail the check; warnings are shown. lintian's note on running as root is left out.
report=$(lintian --fail-on error "$deb" 2>&1) || { echo "$report"; exit 1; }
echo "lintian: no errors"
echo "$report" | grep -v '^running with root' | sed 's/^/  /' || true
