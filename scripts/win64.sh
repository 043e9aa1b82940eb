#!/usr/bin/env bash
# The Windows leg: cross-builds velmora.exe, velmora-cli.exe and the tests with
# MinGW-w64 against the kit in ../shared/win64-kit, runs the tests under Wine
# (real windows on a virtual display; the CLI on a Wine COM port against the
# Linux simulator), packs build/win64/velmora-<version>-win64.zip and starts
# the unpacked zip in a clean Wine prefix.
#   VELMORA_WIN64_KIT_ARCHIVE=path/to/win64-kit.tar.xz  another kit
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
archive=${VELMORA_WIN64_KIT_ARCHIVE:-../shared/win64-kit/win64-kit.tar.xz}
VELMORA_EXTRA_PACKAGES="g++-mingw-w64-x86-64-posix wine64 unzip x11-utils imagemagick ${VELMORA_EXTRA_PACKAGES:-}" \
    bash scripts/deps.sh

# shared/ is read-only: the kit is unpacked into build/ once per archive.
kit=build/win64-kit
if [ ! -e "$kit/.unpacked" ] || [ "$archive" -nt "$kit/.unpacked" ]; then
    rm -rf "$kit"
    mkdir -p build
    tar xJf "$archive" -C build
    touch "$kit/.unpacked"
fi

# The serial check drives the Windows program against the Linux simulator.
cmake --preset default >/dev/null
cmake --build --preset default --target velmora-sim

dir=build/win64
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/$kit/mingw-toolchain.cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" \
    -DVELMORA_HOST_SIM="$root/build/default/tools/sim/velmora-sim" \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$dir"

wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop_wine() { "$wineserver" -k 2>/dev/null || true; }

# One prefix for the tests, made before they start in parallel; its server
# runs on its own, so that no test's output pipe is held open by it.
export WINEPREFIX="$root/$dir/wine-prefix"
mkdir -p "$WINEPREFIX"
"$wineserver" -k 2>/dev/null || true
"$wineserver" -p </dev/null >/dev/null 2>&1
[ -e "$WINEPREFIX/system.reg" ] || scripts/wine-run.sh wineboot --init >/dev/null 2>&1
trap stop_wine EXIT
echo "== Windows tests (Wine) =="
xvfb-run -a -s "-screen 0 1280x800x24" \
    ctest --test-dir "$dir" --output-on-failure --timeout 600 -j 2
stop_wine

echo "== Windows zip =="
(cd "$dir" && cpack -G ZIP >/dev/null)
zip="$dir/velmora-$(sed -n 's/^project(velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-win64.zip"
bash scripts/win64-zip-check.sh "$zip"
