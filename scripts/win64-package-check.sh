#!/usr/bin/env bash
# Starts the Windows zip and runs the Windows setup as a technician would, in
# a Wine prefix made for the occasion (with a home of its own) and nothing of
# the build on any path.
#
# The zip, unpacked into a folder: the window shows, closing it leaves
# "配置.qdx" beside velmora.exe, velmora-cli.exe starts.
# The setup: a silent install for the current user; the installed files are
# the zip's; both programs, the setup and the uninstaller carry their icon,
# version details, description and copyright; the Start-menu entry starts the program, which keeps nothing
# beside itself: its automatic file is in %LOCALAPPDATA%\velmora, where the
# one an earlier version saved beside it has moved; a .mbqdx opened through
# the shell (as a double-click does) opens in it; a silent uninstall leaves
# no program file, shortcut or registration behind, and the user's settings. With VELMORA_SIGN_CERT set, the setup,
# its uninstaller and both installed programs must carry a valid signature
# from that certificate, and the zip's programs none (they were packed
# without it); without it, nothing may be signed.
# Screenshots in the zip's folder: zip-window.png, setup-start-menu.png,
# setup-double-click.png.
#   scripts/win64-package-check.sh build/win64/velmora-1.02-win64.zip build/win64/velmora-1.02-win64-setup.exe
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/environment.sh"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
root=$(cd "$(dirname "$0")/.." && pwd)
zip=$(realpath "$1")
setup=$(realpath "$2")
out=$(dirname "$zip")
version=$(basename "$zip" | sed -n 's/^velmora-\(.*\)-win64\.zip$/\1/p')
work=$(mktemp -d)
# Wine's Desktop and Documents link into HOME: a home of the check's own.
# No Wine menu entries or file types on the host for what the setup adds;
# file names from this script reach Wine as UTF-8 (the locale of
# environment.sh).
export HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

mkdir -p "$HOME" "$WINEPREFIX"
"$wine" wineboot --init >/dev/null 2>&1
# Wine's own processes (services, the desktop) started with the prefix and
# write nowhere. An idle program keeps them running to the end: started anew
# by a later command, they would inherit its output and hold a $(...) open
# for seconds. (cmd.exe waits for input on a pipe this shell holds.)
mkfifo "$work/anchor"
"$wine" cmd.exe <"$work/anchor" >/dev/null 2>&1 &
exec 9>"$work/anchor"
winpath() { "$wine" cmd /c echo "$1" 2>/dev/null | tr -d '\r'; }
unixpath() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
regvalue() { # key [value]: the data of the value (the default one without a name)
    local args=(/ve)
    [ $# -gt 1 ] && args=(/v "$2")
    "$wine" reg query "$1" "${args[@]}" 2>/dev/null | tr -d '\r' | sed -n 's/^ *[^ ]* *REG_[A-Z_]* *//p' | head -n 1
}
signature() { # file: "signed", "unsigned" or "invalid" (for the given certificate)
    if ! osslsigncode extract-signature -in "$1" -out "$work/signature" >/dev/null 2>&1; then
        echo unsigned
    elif [ -n "${VELMORA_SIGN_CERT:-}" ] \
        && osslsigncode verify -CAfile "$VELMORA_SIGN_CERT" -in "$1" >/dev/null 2>&1; then
        echo signed
    else
        echo invalid
    fi
    rm -f "$work/signature"
}

titles() { xwininfo -root -tree 2>/dev/null | grep -o '"Velmora_V1.02[^"]*"' || true; }
# Whether a velmora.exe of this check's prefix still runs (a zombie has no
# environment left to read).
velmora_running() {
    local pid
    for pid in $(pgrep -x velmora.exe || true); do
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
    done
    return 1
}
# Opens `target` as Explorer would (a program, a shortcut or a document,
# through `start`), waits for the window whose caption is `caption`,
# screenshots it into `shot` and closes it as its close button would. The
# program saves its automatic file after its window has gone, on its way
# out: the close is over when the process has ended.
open_and_close() {
    local target=$1 caption=$2 shot=$3 seen='' status=0
    (cd "$(dirname "$(unixpath "$target")")" && "$wine" start "$target" >"$work/start.log" 2>&1)
    for _ in $(seq 120); do
        seen=$(titles | head -n 1)
        [ "$seen" = "\"$caption\"" ] && break
        sleep 0.5
    done
    if [ "$seen" = "\"$caption\"" ]; then
        sleep 1 # let it paint
        import -window root "$shot"
    else
        echo "expected the window \"$caption\", saw: ${seen:-none}"
        cat "$work/start.log"
        status=1
    fi
    [ -n "$seen" ] || return 1
    "$wine" taskkill /im velmora.exe >/dev/null 2>&1 || true
    for _ in $(seq 60); do
        [ -z "$(titles)" ] && ! velmora_running && return $status
        sleep 0.5
    done
    echo "velmora did not close"
    return 1
}

# --- The zip ----------------------------------------------------------------
unzip -q "$zip" -d "$work/zip"
folder=$(find "$work/zip" -mindepth 1 -maxdepth 1 -type d)
[ -f "$folder/velmora.exe" ] && [ -f "$folder/README.txt" ] || fail "the zip lacks velmora.exe or README.txt"
folder_win=$("$wine" winepath -w "$folder" 2>/dev/null | tr -d '\r')
if open_and_close "$folder_win\\velmora.exe" "Velmora_V1.02$folder_win\\配置.qdx" "$out/zip-window.png"; then
    pass "the unzipped velmora.exe shows its window (screenshot: $out/zip-window.png)"
    [ -f "$folder/配置.qdx" ] && pass "closed; 配置.qdx saved beside velmora.exe" \
        || fail "closing saved no 配置.qdx beside velmora.exe"
else
    fail "the unzipped velmora.exe showed no window"
fi
cli_version=$(cd "$folder" && "$wine" velmora-cli.exe --version 2>&1 | tr -d '\r')
[[ "$cli_version" == *" $version" ]] && pass "velmora-cli.exe --version: $cli_version" \
    || fail "velmora-cli.exe did not start from the zip: $cli_version"
for exe in velmora.exe velmora-cli.exe; do
    [ "$(signature "$folder/$exe")" = unsigned ] || fail "the zip's $exe is signed though it was packed without a certificate"
done

# --- The setup: install -----------------------------------------------------
"$wine" "$setup" /S >/dev/null 2>&1 || fail "the silent setup failed"
installed_win="$(winpath '%LOCALAPPDATA%')\\Programs\\velmora"
installed=$(unixpath "$installed_win")
if [ -f "$installed/velmora.exe" ]; then
    pass "installed into $installed_win"
else
    fail "nothing in $installed_win"
    exit 1
fi

# The same files as the zip, and the uninstaller.
(cd "$folder" && find . -type f ! -name 配置.qdx | sort) >"$work/zip.list"
(cd "$installed" && find . -type f ! -name uninstall.exe | sort) >"$work/installed.list"
diff -u "$work/zip.list" "$work/installed.list" >"$work/files.diff" \
    && pass "the same $(wc -l <"$work/zip.list") files as the zip" || fail "files differ from the zip: $(cat "$work/files.diff")"
[ -f "$installed/uninstall.exe" ] || fail "no uninstaller"

# The DLLs were stripped as they were packed: no debugging sections, and of
# the symbol table only the external symbols that strip --strip-unneeded
# keeps (the kit's DLLs also hold every local symbol, and the names of
# sections longer than eight letters stay in the table's strings).
unstripped=$(/usr/bin/python3 - "$installed" <<'PY'
import pathlib, sys
import pefile
EXTERNAL = 2  # storage class of an external symbol
for dll in sorted(pathlib.Path(sys.argv[1]).rglob("*.dll")):
    pe = pefile.PE(str(dll), fast_load=True)
    data = pe.__data__
    table, count = pe.FILE_HEADER.PointerToSymbolTable, pe.FILE_HEADER.NumberOfSymbols
    strings = table + 18 * count
    names = []
    for section in pe.sections:
        name = section.Name.rstrip(b"\0")
        if name.startswith(b"/") and table:
            at = strings + int(name[1:])
            name = data[at : data.find(b"\0", at)]
        names.append(name)
    local = 0
    i = 0
    while i < count:
        entry = table + 18 * i
        local += data[entry + 16] != EXTERNAL
        i += 1 + data[entry + 17]  # the auxiliary entries that follow
    if local or any(name.startswith(b".debug") for name in names):
        print(dll.relative_to(sys.argv[1]))
PY
)
[ -z "$unstripped" ] && pass "the DLLs are stripped" || fail "DLLs not stripped: $unstripped"

# Icon, version details and copyright, as Explorer reads them; each program
# says what it is, the uninstaller too.
/usr/bin/python3 "$root/scripts/win64-resources-check.py" "$version" \
    "$installed/velmora.exe=Velmora 家庭影院中控配置工具" \
    "$installed/velmora-cli.exe=Velmora 家庭影院中控命令行工具" \
    "$setup=Velmora 家庭影院中控配置工具 安装程序" \
    "$installed/uninstall.exe=Velmora 家庭影院中控配置工具 卸载程序" || fail "icon or version details"

for exe in "$setup" "$installed/uninstall.exe" "$installed/velmora.exe" "$installed/velmora-cli.exe"; do
    state=$(signature "$exe")
    if [ -n "${VELMORA_SIGN_CERT:-}" ]; then
        [ "$state" = signed ] && pass "$(basename "$exe") is signed" || fail "$(basename "$exe") is $state"
    else
        [ "$state" = unsigned ] || fail "$(basename "$exe") is signed though no certificate was given"
    fi
done

# --- The Start-menu entry ---------------------------------------------------
shortcut="$(winpath '%APPDATA%')\\Microsoft\\Windows\\Start Menu\\Programs\\Velmora.lnk"
settings_win="$(winpath '%LOCALAPPDATA%')\\velmora"
settings=$(unixpath "$settings_win")
# What an earlier version saved beside the installed program.
printf '[串口配置]\r\n端口号=7\r\n' | iconv -f UTF-8 -t GBK >"$installed/配置.qdx"
if [ -f "$(unixpath "$shortcut")" ]; then
    if open_and_close "$shortcut" "Velmora_V1.02$settings_win\\配置.qdx" "$out/setup-start-menu.png"; then
        pass "the Start-menu entry starts velmora (screenshot: $out/setup-start-menu.png)"
        if [ -f "$settings/配置.qdx" ] && iconv -f GBK -t UTF-8 "$settings/配置.qdx" | grep -q '^端口号=7'; then
            pass "closed; the earlier 配置.qdx moved to $settings_win and saved there"
        else
            fail "closing saved no 配置.qdx with the earlier settings in $settings_win"
        fi
        [ -e "$installed/配置.qdx" ] && fail "a 配置.qdx is still beside the installed velmora.exe"
    else
        fail "the Start-menu entry did not start velmora"
    fi
else
    fail "no Start-menu entry $shortcut"
fi

# --- A double-clicked .mbqdx ------------------------------------------------
classes='HKCU\Software\Classes'
[ "$(regvalue "$classes\\.mbqdx")" = Velmora.Configuration ] || fail ".mbqdx is not associated"
icon=$(regvalue "$classes\\Velmora.Configuration\\DefaultIcon")
[ "$icon" = "\"$installed_win\\velmora.exe\",0" ] && pass "the file type shows velmora.exe's icon" \
    || fail "the file type's icon is $icon"
# Windows merges the user's classes into HKEY_CLASSES_ROOT, where the shell
# looks; Wine does not, so the check copies them there for the double-click.
for key in .mbqdx Velmora.Configuration; do
    "$wine" reg copy "$classes\\$key" "HKLM\\Software\\Classes\\$key" /s /f >/dev/null 2>&1
done
config='C:\一号厅.mbqdx'
printf '[串口配置]\r\n端口号=3\r\n波特率=9600\r\n' | iconv -f UTF-8 -t GBK >"$(unixpath "$config")"
open_and_close "$config" "Velmora_V1.02$config" "$out/setup-double-click.png" \
    && pass "a double-clicked $config opens in velmora (screenshot: $out/setup-double-click.png)" \
    || fail "double-clicking $config did not open it"
for key in .mbqdx Velmora.Configuration; do
    "$wine" reg delete "HKLM\\Software\\Classes\\$key" /f >/dev/null 2>&1
done

# --- Uninstall --------------------------------------------------------------
"$wine" "$installed_win\\uninstall.exe" /S >/dev/null 2>&1 || fail "the silent uninstall failed"
# It runs on from a copy of itself and deletes uninstall.exe last.
for _ in $(seq 120); do
    [ -e "$installed/uninstall.exe" ] || break
    sleep 0.5
done
left=$(cd "$installed" 2>/dev/null && find . -type f | sort || true)
[ -z "$left" ] && pass "uninstalled: no program file left" || fail "left behind: $left"
[ -f "$settings/配置.qdx" ] && pass "the user's 配置.qdx stays in $settings_win" || fail "the user's 配置.qdx went with the uninstall"
[ -e "$(unixpath "$shortcut")" ] && fail "the Start-menu entry is still there"
for key in "$classes\\Velmora.Configuration" 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\velmora'; do
    "$wine" reg query "$key" >/dev/null 2>&1 && fail "$key is still registered"
done
[ -z "$(regvalue "$classes\\.mbqdx")" ] || fail ".mbqdx still opens with something"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) of the Windows packages failed"
    exit 1
fi
echo "$(basename "$zip") and $(basename "$setup"): all checks passed"
