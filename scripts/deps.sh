#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and
# those of the named groups of further checks:
#   bash scripts/deps.sh [format] [clang] [tidy] [deb] [windows]
# Does nothing when they are all present already; otherwise updates the
# package lists once and installs what is missing in one go, so a script
# that needs several groups names them all in one call.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/environment.sh"

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-serialport-dev qt6-svg-dev qt6-qpa-plugins libqt6serialport6 qt6-translations-l10n
    libpng-dev zlib1g-dev libgtest-dev
    fonts-noto-cjk xvfb xauth groff-base
)
for group in "$@"; do
    case $group in
    # The files to check are those git knows.
    format) packages+=(clang-format git) ;;
    # The sanitizer build and the fuzz targets: libFuzzer and the sanitizers'
    # runtime come with clang's runtime package.
    clang) packages+=(clang libclang-rt-14-dev) ;;
    tidy) packages+=(clang clang-tidy) ;;
    # dpkg-shlibdeps and file find the libraries; the rest checks the package
    # (lintian, and man-db to render its pages as a user reads them).
    deb) packages+=(dpkg-dev file desktop-file-utils shared-mime-info x11-utils lintian man-db) ;;
    windows)
        packages+=(g++-mingw-w64-x86-64-posix wine64 unzip x11-utils imagemagick nsis osslsigncode openssl
            python3-pefile openbox procps)
        ;;
    *) echo "deps.sh: no group $group" >&2; exit 2 ;;
    esac
done
if [ "${VELMORA_EXTRA_PACKAGES:-}" ]; then
    read -r -a extra <<<"$VELMORA_EXTRA_PACKAGES"
    packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
# sudo clears the environment: the front end's setting goes through env.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
[ "$(id -u)" -eq 0 ] || apt=(sudo "${apt[@]}")
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
