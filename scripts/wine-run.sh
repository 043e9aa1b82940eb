#!/usr/bin/env bash
# Runs a program of the Windows build under Wine, with the kit's Qt DLLs and
# plugins found as a deployed program would find them beside itself. CTest
# uses it as the cross-compiling emulator.
#   scripts/wine-run.sh build/win64/app/velmora.exe
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/environment.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
kit=${VELMORA_WIN64_KIT:-$root/build/win64-kit}
export WINEPREFIX=${WINEPREFIX:-$root/build/win64/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPATH="$kit/qt6/bin"
# Wine links the prefix's user folders (Desktop, Documents) into HOME; where
# the caller has none, the prefix gets one beside it.
if [ -z "${HOME:-}" ]; then
    export HOME="$(dirname "$WINEPREFIX")/home"
    mkdir -p "$HOME"
fi
export QT_PLUGIN_PATH="$kit/qt6/plugins"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
exec "$wine" "$@"
