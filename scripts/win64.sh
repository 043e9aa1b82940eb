#!/usr/bin/env bash
# The Windows leg: cross-builds velmora.exe, velmora-cli.exe and the tests with
# MinGW-w64 against the kit in ../shared/win64-kit, runs the tests under Wine
# (real windows on a virtual display; the CLI on a Wine COM port against the
# Linux simulator), packs build/win64/velmora-<version>-win64.zip and the
# setup velmora-<version>-win64-setup.exe (signed with a throwaway test
# certificate, to prove the signing step), and checks both in a clean Wine
# prefix: the unpacked zip, then the setup's install, Start-menu entry, file
# association and uninstall.
#   VELMORA_WIN64_KIT_ARCHIVE=path/to/win64-kit.tar.xz  another kit
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/environment.sh"
cd "$(dirname "$0")/.."
root=$PWD
archive=${VELMORA_WIN64_KIT_ARCHIVE:-../shared/win64-kit/win64-kit.tar.xz}
# nsis makes the setup, osslsigncode and openssl sign it, python3-pefile
# reads the programs' icon and version details back.
bash scripts/deps.sh windows

dir=build/win64
# The tests run under one display: Wine's desktop belongs to the display of
# the first program of the prefix, so everything from then on must share it.
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
run_tests() {
    stop_wine() { "$wineserver" -k 2>/dev/null || true; }

    # One prefix for the tests, made before they start in parallel. Wine's
    # own processes (services, devices, the desktop) start with the first
    # program and inherit its output; so that they hold no test's output pipe
    # open, an idle program that writes nowhere keeps them running from
    # before the first test to the end. (cmd.exe waits for input on a pipe
    # this shell holds: it ends with it.)
    export WINEPREFIX="$root/$dir/wine-prefix"
    stop_wine
    [ -e "$WINEPREFIX/system.reg" ] || scripts/wine-run.sh wineboot --init >/dev/null 2>&1
    local anchor="$root/$dir/wine-anchor"
    rm -f "$anchor" && mkfifo "$anchor"
    scripts/wine-run.sh cmd.exe <"$anchor" >/dev/null 2>&1 &
    exec 9>"$anchor"
    # A program run to its end: Wine's own processes are up (started by it
    # or by the idle one, both writing nowhere) before the first test starts.
    scripts/wine-run.sh cmd.exe /c exit </dev/null >/dev/null 2>&1
    trap stop_wine EXIT
    local status=0
    ctest --test-dir "$dir" --output-on-failure --timeout 600 -j 2 || status=$?
    exec 9>&-
    stop_wine
    return $status
}
if [ "${1:-}" = --tests ]; then
    # On the virtual display, a window manager as every Windows desktop has:
    # without one, Wine waits two seconds for one at each window it shows.
    openbox >/dev/null 2>&1 &
    window_manager=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    status=0
    run_tests || status=$?
    kill "$window_manager" 2>/dev/null || true
    exit $status
fi

# shared/ is read-only: the kit is unpacked into build/ once per archive.
kit=build/win64-kit
if [ ! -e "$kit/.unpacked" ] || [ "$archive" -nt "$kit/.unpacked" ]; then
    rm -rf "$kit"
    mkdir -p build
    tar xJf "$archive" -C build
    touch "$kit/.unpacked"
fi

# The serial check drives the Windows program against the Linux simulator;
# the artwork tool draws the setup's side picture (the kit's Qt cannot: it
# has no Svg).
cmake --preset default >/dev/null
cmake --build --preset default --target velmora-sim velmora-make-artwork

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/$kit/mingw-toolchain.cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" \
    -DVELMORA_HOST_SIM="$root/build/default/tools/sim/velmora-sim" \
    -DVELMORA_HOST_ARTWORK="$root/build/default/tools/velmora-make-artwork" \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$dir"

echo "== Windows tests (Wine) =="
if [ -n "${DISPLAY:-}" ]; then
    run_tests
else
    xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --tests
fi

echo "== Windows zip and setup =="
version=$(sed -n 's/^project(velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# The zip unsigned, the setup signed: the check proves both that nothing is
# signed without a certificate and that everything is signed with one.
(cd "$dir" && env -u VELMORA_SIGN_CERT -u VELMORA_SIGN_KEY cpack -G ZIP >/dev/null)
cert=$root/$dir/test-signing
mkdir -p "$cert"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Velmora test signing" \
    -addext extendedKeyUsage=codeSigning -keyout "$cert/key.pem" -out "$cert/cert.pem" 2>/dev/null
(cd "$dir" && VELMORA_SIGN_CERT="$cert/cert.pem" VELMORA_SIGN_KEY="$cert/key.pem" cpack -G NSIS >/dev/null)
VELMORA_SIGN_CERT="$cert/cert.pem" bash scripts/win64-package-check.sh \
    "$dir/velmora-$version-win64.zip" "$dir/velmora-$version-win64-setup.exe"
# The download sizes, for the record.
ls -l "$dir/velmora-$version-win64.zip" "$dir/velmora-$version-win64-setup.exe"
