#!/usr/bin/env bash
# Generates the given locales (for example de_DE.UTF-8) when the C library lacks them; the tests
# check that number texts do not follow the desktop's locale.
set -euo pipefail
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
for loc in "$@"; do
    norm=$(echo "$loc" | sed 's/UTF-8/utf8/')
    if locale -a 2>/dev/null | grep -qx "$norm"; then
        continue
    fi
    if [ -f /etc/locale.gen ]; then
        $sudo sed -i "s/^# *\(${loc} UTF-8\)/\1/" /etc/locale.gen
        grep -q "^${loc} UTF-8" /etc/locale.gen || echo "${loc} UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
        $sudo locale-gen >/dev/null
    else
        $sudo localedef -i "${loc%%.*}" -f UTF-8 "$loc"
    fi
done
