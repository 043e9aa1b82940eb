#!/usr/bin/env bash
# Checks the Debian package as a user meets it: what lintian says of it
# (no error, no warning), what it holds (the three programs, the menu entry
# with its file type, the shared-mime-info type for *.mbqdx, the icons at
# their sizes, manual pages that render at 80 and 60 columns without a
# broken option, velmora-cli's completion, the copyright file and the
# changelog), what it depends on, and, unpacked into an empty root, that the
# installed simulator serves the installed velmora-cli from a user without
# a settings folder (ports lists it, a write reaches it whole), that
# velmora-cli starts and that velmora starts on a virtual display, opens a
# .mbqdx it is given, names a missing one in a message, and saves its
# automatic file when closed.
#   bash scripts/deb-check.sh build/default/velmora_1.02_amd64.deb
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/environment.sh"
cd "$(dirname "$0")/.."
deb=$(realpath "$1")
bash scripts/deps.sh deb
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$PWD/scripts/deb-check.sh" "$deb"
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

root=$work/root
dpkg-deb -x "$deb" "$root"
version=$(dpkg-deb -f "$deb" Version)
share=$root/usr/share

# --- What the package holds -------------------------------------------------
# --- What Debian's own checker says -----------------------------------------
# Errors and warnings fail; the informational tags are printed.
if lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1; then
    pass "lintian: no error or warning"
else
    fail "lintian:"
fi
grep -v '^running with root privileges' "$work/lintian.log" || true
# The programs read serial input and files: built with Debian's hardening.
# Relocations read-only and bound at load, position-independent code: a
# tag for any of these is a build without the flags. (Lintian's
# hardening-no-fortify-functions is no such proof: it is given to a program
# that calls no libc function whose size the compiler could check, and the
# build sets _FORTIFY_SOURCE=2 all the same.)
if grep -E 'hardening-no-(bindnow|relro|pie)' "$work/lintian.log"; then
    fail "the programs are built without some of Debian's hardening"
else
    pass "the programs are built with Debian's hardening (bind-now, relro, PIE)"
fi

required=(
    usr/bin/velmora usr/bin/velmora-cli usr/bin/velmora-sim
    usr/share/applications/velmora.desktop
    usr/share/mime/packages/velmora.xml
    usr/share/icons/hicolor/scalable/apps/velmora.svg
    usr/share/man/man1/velmora.1.gz usr/share/man/man1/velmora-sim.1.gz
    usr/share/doc/velmora/copyright usr/share/doc/velmora/changelog.gz
    usr/share/doc/velmora/device-library-format.md.gz
)
# velmora-cli's manual page and completion come with cli/'s own install
# rules; once cli/ installs anything, they must be in the package.
if grep -q 'install(' cli/CMakeLists.txt; then
    required+=(usr/share/man/man1/velmora-cli.1.gz usr/share/bash-completion/completions/velmora-cli)
else
    echo "note: cli/ installs nothing yet, so velmora-cli's manual page and completion are not required"
fi
for side in 16 22 24 32 48 64 128 256; do
    required+=("usr/share/icons/hicolor/${side}x${side}/apps/velmora.png")
done
for file in "${required[@]}"; do
    [ -e "$root/$file" ] || fail "the package lacks /$file"
done

for side in 16 22 24 32 48 64 128 256; do
    icon=$share/icons/hicolor/${side}x${side}/apps/velmora.png
    [ -e "$icon" ] || continue
    file -b "$icon" | grep -q "PNG image data, $side x $side," || fail "$icon is not a $side×$side PNG: $(file -b "$icon")"
done
svg=$share/icons/hicolor/scalable/apps/velmora.svg
[ -e "$svg" ] && { grep -q '<svg' "$svg" || fail "$svg is no SVG"; }

desktop=$share/applications/velmora.desktop
if [ -e "$desktop" ]; then
    desktop-file-validate "$desktop" || fail "velmora.desktop does not validate"
    grep -qx 'Exec=velmora %f' "$desktop" || fail "velmora.desktop does not hand the file to the program"
    grep -q '^MimeType=.*application/x-velmora-configuration;' "$desktop" || fail "velmora.desktop declares no file type"
fi

# The file type, as update-mime-database (the package's trigger) reads it.
if [ -e "$share/mime/packages/velmora.xml" ]; then
    mkdir -p "$work/mime/packages"
    cp "$share/mime/packages/velmora.xml" "$work/mime/packages/"
    if XDG_DATA_HOME=$work update-mime-database "$work/mime" 2>"$work/mime.log" && ! grep -q . "$work/mime.log"; then
        grep -q '^50:application/x-velmora-configuration:\*\.mbqdx$' "$work/mime/globs2" \
            && pass "*.mbqdx is application/x-velmora-configuration" \
            || fail "the file type does not claim *.mbqdx: $(cat "$work/mime/globs2")"
    else
        fail "update-mime-database rejects velmora.xml: $(cat "$work/mime.log")"
    fi
fi

for page in "$share"/man/man1/*.gz; do
    [ -e "$page" ] || continue
    warnings=$(zcat "$page" | preconv -e UTF-8 | groff -man -Tutf8 -ww -z 2>&1 || true)
    [ -z "$warnings" ] && pass "$(basename "$page") renders" || fail "$(basename "$page"): $warnings"
    # As man shows it on a terminal of either width: no warning, no word
    # hyphenated at a line's end (a hyphen there reads as part of an option),
    # no line wider than the terminal (C.UTF-8: wc counts Chinese as two).
    for width in 80 60; do
        if ! MANWIDTH=$width man --warnings -E UTF-8 -l "$page" >"$work/page.txt" 2>"$work/page.log" \
            || grep -q . "$work/page.log"; then
            fail "man -l $(basename "$page") at $width columns: $(cat "$work/page.log")"
        elif grep -n -- '‐$' "$work/page.txt"; then
            fail "man -l $(basename "$page") at $width columns hyphenates the lines above"
        elif [ "$(wc -L <"$work/page.txt")" -gt "$width" ]; then
            fail "man -l $(basename "$page") at $width columns has lines $(wc -L <"$work/page.txt") columns wide"
        fi
    done
done
zcat "$share/doc/velmora/changelog.gz" 2>/dev/null | head -1 | grep -q "^velmora ($version) " \
    && pass "the changelog's entry is version $version" \
    || fail "the changelog does not begin with version $version"

completion=$share/bash-completion/completions/velmora-cli
if [ -e "$completion" ]; then
    bash -c "source '$completion' && complete -p velmora-cli" >/dev/null 2>&1 \
        && pass "bash completion for velmora-cli" || fail "the completion defines nothing for velmora-cli"
fi

recommends=$(dpkg-deb -f "$deb" Recommends)
[[ "$recommends" == *bash-completion* ]] || fail "Recommends lacks bash-completion: $recommends"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6serialport6 libpng16-16; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

# --- Both programs from the installed paths ---------------------------------
export HOME=$work/home
mkdir -p "$HOME"
unset QT_QPA_PLATFORM XDG_CONFIG_HOME
# What the package put in its bin folder: the programs write nothing there,
# even as root, who may (apt-get remove would leave it behind).
installed_bin=$(ls -A "$root/usr/bin")
cli_version=$("$root/usr/bin/velmora-cli" --version 2>&1 || true)
[[ "$cli_version" == *" $version" ]] && pass "velmora-cli --version: $cli_version" \
    || fail "velmora-cli --version printed: $cli_version"

# --- Trying it without hardware: the installed simulator ---------------------
# A user who never started the window has no settings folder: the
# simulator makes it and links its port there, where the installed
# velmora-cli looks for port 1.
trial=$work/trial.mbqdx
# [串口配置] 端口号=1 波特率=9600, [时序器] 通道1开=01 02 03, in GBK.
printf '[串口配置]\r\n端口号=1\r\n波特率=9600\r\n[时序器]\r\n通道1开=01 02 03\r\n' | iconv -f UTF-8 -t GBK >"$trial"
"$root/usr/bin/velmora-sim" --expect "$trial" </dev/null >"$work/sim.log" 2>&1 &
sim_pid=$!
pids+=("$sim_pid")
sim_link=$HOME/.config/velmora/ports/COM1
for _ in $(seq 100); do
    grep -q 'linked as' "$work/sim.log" && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -L "$sim_link" ]; then
    pass "velmora-sim linked $sim_link"
    "$root/usr/bin/velmora-cli" ports --format tsv >"$work/ports.tsv" 2>&1 || true
    awk -F'\t' -v link="$(readlink "$sim_link")" '$1 == 1 && index($0, link)' "$work/ports.tsv" | grep -q . \
        && pass "velmora-cli ports lists the simulator as port 1" \
        || fail "velmora-cli ports does not list the simulator as port 1: $(cat "$work/ports.tsv")"
    if "$root/usr/bin/velmora-cli" write "$trial" >"$work/write.log" 2>&1; then
        pass "velmora-cli write reached the simulator"
    else
        fail "velmora-cli write to the simulator failed: $(cat "$work/write.log")"
    fi
    sim_status=0
    wait "$sim_pid" || sim_status=$?
    [ "$sim_status" -eq 0 ] && grep -q 'expectation met' "$work/sim.log" \
        && pass "the simulator learned the file's command" \
        || fail "the simulator did not learn the file (status $sim_status): $(cat "$work/sim.log")"
    [ ! -e "$sim_link" ] && [ ! -L "$sim_link" ] || fail "velmora-sim left $sim_link behind"
else
    fail "velmora-sim did not link $sim_link: $(cat "$work/sim.log")"
fi
rm -f "$HOME/.config/velmora/记录.csv"

titles() { xwininfo -root -tree 2>/dev/null | grep -o '"[^"]*"' || true; }
# Starts the installed velmora with the given arguments and waits until a
# window whose caption is `caption` shows. Leaves the process in $pid.
start() {
    local caption=$1
    shift
    "$root/usr/bin/velmora" "$@" >"$work/velmora.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 100); do
        titles | grep -qxF "\"$caption\"" && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "windows:"; titles; cat "$work/velmora.log"
    return 1
}
# Ends it as a logout would (the window closes and saves) and waits.
stop() {
    kill -TERM "$pid"
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
    return 1
}
# An installed program keeps its automatic file in the user's folder, also
# when it could write beside itself (as root).
automatic() {
    echo "$HOME/.config/velmora/配置.qdx"
}

config="$work/客厅 影院.mbqdx"
printf '[串口配置]\r\n端口号=7\r\n波特率=9600\r\n' | iconv -f UTF-8 -t GBK >"$config"
if start "Velmora_V1.02$config" "$config"; then
    pass "velmora \"$config\" shows its caption"
    stop && [ -f "$(automatic)" ] && pass "closed; saved $(automatic)" || fail "closing saved no $(automatic)"
else
    fail "velmora did not open $config"
fi

missing=$work/missing.mbqdx
rm -f "$(automatic)"
if start "信息：" "$missing" && titles | grep -qxF "\"Velmora_V1.02$(automatic)\""; then
    pass "velmora $missing: a message over the plain window"
    stop || fail "velmora did not close"
else
    fail "velmora $missing showed no message over the plain window"
fi

# A device that is no serial port: the operation is not delivered, and its
# record goes to the user's folder.
"$root/usr/bin/velmora-cli" erase --device /dev/null >"$work/cli.log" 2>&1 || true
[ -f "$HOME/.config/velmora/记录.csv" ] && pass "velmora-cli records in $HOME/.config/velmora" \
    || { cat "$work/cli.log"; fail "velmora-cli erase left no record in $HOME/.config/velmora"; }
[ "$(ls -A "$root/usr/bin")" = "$installed_bin" ] \
    && pass "nothing new in /usr/bin after both programs ran as $(id -un)" \
    || fail "the programs left files in /usr/bin: $(ls -A "$root/usr/bin" | tr '\n' ' ')"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) of $(basename "$deb") failed"
    exit 1
fi
echo "$(basename "$deb"): all checks passed"
