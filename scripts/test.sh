#!/usr/bin/env bash
# Builds everything and runs every test (no display needed), twice: a normal
# build and one with AddressSanitizer and UndefinedBehaviorSanitizer. The
# normal build is also packed into the .deb, which is checked as installed
# (scripts/package.sh, scripts/deb-check.sh). Then, where the Windows kit is
# at hand (../shared/win64-kit), the Windows leg: the cross-built program
# and tests under Wine, the zip and the setup (scripts/win64.sh).
#   VELMORA_PRESETS="default" bash scripts/test.sh   runs only the first.
#   VELMORA_WINDOWS=0 bash scripts/test.sh            skips the Windows leg.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
for preset in ${VELMORA_PRESETS:-default sanitize}; do
    echo "== $preset build =="
    # Warnings fail the build here, so that none slips into main.
    cmake --preset "$preset" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
    if [ "$preset" = default ]; then
        echo "== Debian package =="
        bash scripts/package.sh build/default
        bash scripts/deb-check.sh build/default/velmora_*.deb
    fi
done
if [ "${VELMORA_WINDOWS:-1}" != 0 ] && [ -e ../shared/win64-kit/win64-kit.tar.xz ]; then
    echo "== Windows leg =="
    bash scripts/win64.sh
fi
