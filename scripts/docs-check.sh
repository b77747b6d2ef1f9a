#!/usr/bin/env bash
# Builds the documentation site (mkdocs build --strict, into build/site) and checks it: every
# internal link and anchor resolves, and every page, opened in headless Chromium, shows all its
# pictures; screenshots of the start page and the reference page go to OUT:
# scripts/docs-check.sh [OUT] (default build/docs-shots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/docs-shots}
mkdocs build --strict --quiet
/usr/bin/python3 tests/docs/check_site.py build/site "$out"
