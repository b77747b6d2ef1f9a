#!/usr/bin/env bash
# Installs what is missing, builds, and starts Varnexa (the desktop window when there is a
# display; otherwise the command-line tool on the bundled example).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DVARNEXA_TESTS=OFF
if [ -x build/release/ui/varnexa ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec build/release/ui/varnexa "$@"
fi
if [ -x build/release/ui/varnexa ]; then
    echo "No display found: the desktop window needs one (set DISPLAY, or run under xvfb-run)." >&2
fi
echo "Running the command-line tool on examples/three-users.txt:" >&2
echo "  build/release/cli/varnexa-cli analyze examples/three-users.txt" >&2
exec build/release/cli/varnexa-cli analyze examples/three-users.txt
