#!/usr/bin/env bash
# Installs what is missing, builds, and starts Varnexa (the desktop window when there is a
# display; otherwise the command-line tool on the bundled example).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build/app -DCMAKE_BUILD_TYPE=Release -DVARNEXA_TESTS=OFF
if [ -x build/app/ui/varnexa ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec build/app/ui/varnexa "$@"
fi
if [ -x build/app/ui/varnexa ]; then
    echo "No display found: the desktop window needs one (set DISPLAY, or run under xvfb-run)." >&2
fi
echo "Running the command-line tool on examples/three-users.txt:" >&2
echo "  build/app/cli/varnexa-cli analyze examples/three-users.txt" >&2
exec build/app/cli/varnexa-cli analyze examples/three-users.txt
