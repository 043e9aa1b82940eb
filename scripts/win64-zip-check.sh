#!/usr/bin/env bash
# Starts the Windows zip as an installer would: unzipped into a folder of its
# own, in a Wine prefix made for the occasion, with nothing from the build on
# any search path. Passes when the window shows, takes a screenshot of it
# (build/win64/zip-window.png) and, closed as its close button would, leaves
# "配置.qdx" beside velmora.exe; and when velmora-cli.exe starts from it too.
#   scripts/win64-zip-check.sh build/win64/velmora-1.02-win64.zip
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
zip=$(realpath "$1")
work=$(mktemp -d)
shot="$(dirname "$zip")/zip-window.png"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

unzip -q "$zip" -d "$work/unpacked"
folder=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
[ -f "$folder/velmora.exe" ] && [ -f "$folder/README.txt" ] || { echo "the zip lacks velmora.exe or README.txt"; exit 1; }
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" wineboot --init >/dev/null 2>&1

check() {
    local title=
    (cd "$folder" && "$wine" velmora.exe >"$work/velmora.log" 2>&1) &
    local pid=$!
    for _ in $(seq 120); do
        title=$(xwininfo -root -tree 2>/dev/null | grep -o '"Velmora_V1.02[^"]*"' | head -n 1 || true)
        [ -n "$title" ] && break
        sleep 0.5
    done
    if [ -z "$title" ]; then
        echo "no window appeared:"; cat "$work/velmora.log"; return 1
    fi
    echo "window shown: $title"
    sleep 2 # let it paint
    import -window root "$shot" && echo "screenshot: $shot"
    # WM_CLOSE, as the close button sends it: the window saves and ends.
    "$wine" taskkill /im velmora.exe >/dev/null 2>&1 || true
    for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
    if kill -0 "$pid" 2>/dev/null; then echo "the window did not close"; return 1; fi
    [ -f "$folder/配置.qdx" ] || { echo "closing saved no 配置.qdx beside velmora.exe"; return 1; }
    echo "closed; 配置.qdx saved beside velmora.exe"
}
check
version=$(cd "$folder" && "$wine" velmora-cli.exe --version 2>&1 | tr -d '\r')
expected=$(basename "$zip" | sed -n 's/^velmora-\(.*\)-win64\.zip$/\1/p')
case "$version" in
*" $expected") echo "velmora-cli.exe --version: $version" ;;
*) echo "velmora-cli.exe did not start from the zip: $version"; exit 1 ;;
esac
