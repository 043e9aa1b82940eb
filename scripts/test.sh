#!/usr/bin/env bash
# Builds everything and runs every check (no display needed):
#   - the formatting of every C++ file (clang-format);
#   - a normal build and one with AddressSanitizer and
#     UndefinedBehaviorSanitizer (clang), each running every test; the latter
#     also replays every fuzz target's kept corpus;
#   - the normal build packed into the .deb, checked as installed
#     (scripts/package.sh, scripts/deb-check.sh);
#   - where the Windows kit is at hand (../shared/win64-kit), the Windows leg:
#     the cross-built program and tests under Wine, the zip and the setup
#     (scripts/win64.sh).
#   VELMORA_PRESETS="default" bash scripts/test.sh   builds and tests only the first.
#   VELMORA_WINDOWS=0 bash scripts/test.sh            skips the Windows leg.
# While working, the fast loop is: ctest --preset default -LE realtime
# Everything runs in a bare environment, as in a fresh root entered with
# `env -i`: the system's PATH, CI, the VELMORA_ variables the scripts name
# (VELMORA_PRESETS, VELMORA_WINDOWS, VELMORA_EXTRA_PACKAGES,
# VELMORA_WIN64_KIT_ARCHIVE) and the proxy settings, nothing else: no LANG,
# HOME, USER, TERM, DISPLAY or TMPDIR. Each script sets what its tools need
# (scripts/environment.sh), and every run proves it.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/environment.sh"
velmora_clean_environment "CI VELMORA_PRESETS VELMORA_WINDOWS VELMORA_EXTRA_PACKAGES VELMORA_WIN64_KIT_ARCHIVE" "$0" "$@"
cd "$(dirname "$0")/.."
# Everything the checks below and clang-tidy after them (.ci/run) need, in one go.
groups=(format clang tidy deb)
if [ "${VELMORA_WINDOWS:-1}" != 0 ] && [ -e ../shared/win64-kit/win64-kit.tar.xz ]; then
    groups+=(windows)
fi
bash scripts/deps.sh "${groups[@]}"
mkdir -p build
bash scripts/format-check.sh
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
