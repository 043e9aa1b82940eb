#!/usr/bin/env bash
# Builds the Debian package of the program, velmora_<version>_<arch>.deb: the
# two programs and the simulated controller, the menu entry, the .mbqdx file
# type, the icons, the manual pages (with velmora-cli's bash completion),
# the copyright file and the changelog, with the shared libraries the
# programs need declared as dependencies.
#   bash scripts/package.sh                 a Release build in build/pkg
#   bash scripts/package.sh build/default   packs a tree that is configured
#                                           already (the test command's)
# scripts/deb-check.sh checks the package; scripts/test.sh runs both.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/environment.sh"
cd "$(dirname "$0")/.."
bash scripts/deps.sh deb
if [ $# -gt 0 ]; then
    dir=$1
    [ -f "$dir/CPackConfig.cmake" ] || { echo "$dir is not a configured build tree"; exit 1; }
else
    dir=build/pkg
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
# Everything the package installs, not only the programs.
cmake --build "$dir" --target velmora_install_files
rm -f "$dir"/velmora_*.deb
(cd "$dir" && cpack -G DEB)
deb=$(ls "$dir"/velmora_*.deb)
echo "Package: $deb"
if [ $# -eq 0 ]; then
    dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
    dpkg-deb --contents "$deb"
fi
