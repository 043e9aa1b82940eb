#!/usr/bin/env bash
# The Windows velmora-cli.exe writes a saved configuration into the simulated
# controller through a Wine COM port: COM12 of the Wine prefix is a link to the
# simulator's pseudo-terminal, and the file names port 12 itself. The
# simulator's verdict (--expect) says whether every command arrived as its
# own frame, byte for byte.
#   wine_com_port_test.sh WINE-RUN VELMORA-CLI.EXE VELMORA-SIM
set -euo pipefail
wine_run=$1 cli=$2 sim=$3
: "${WINEPREFIX:?the Wine prefix the tests run in}"

work=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -f "$WINEPREFIX/dosdevices/com12"
    rm -rf "$work"
}
trap cleanup EXIT

# A file with a Chinese name, GBK with CR LF as the window writes it: port 12
# at 9600, slots across every section, the handshake, an empty slot.
file="$work/影院 一号厅.mbqdx"
printf '%s\r\n' '[串口配置]' '端口号=12' '波特率=9600' \
    '[时序器]' '通道1开=A1 B2 C3' '通道1关=' '通道8关=01 02 03 04 05 06 07 08 09 0A 0B 0C' \
    '[投影机]' 'HDMI1=AA 55' \
    '[播放器]' '音量+=FF' \
    '[功放]' 'computer=10 20 30' \
    '[扩展]' '扩展12=7E 7E' '握手指令=AD BD' |
    iconv -f UTF-8 -t GBK >"$file"

: >"$work/sim.log" # there before the first look, which the shell's -e would end
"$sim" --program-dir "$work" --port 12 --expect "$file" --exit-after-end >"$work/sim.log" 2>&1 &
sim_pid=$!
device=
for _ in $(seq 100); do
    device=$(sed -n 's/.*controller on \([^,]*\),.*/\1/p' "$work/sim.log")
    [ -n "$device" ] && break
    sleep 0.1
done
[ -n "$device" ] || { echo "the simulator did not start:"; cat "$work/sim.log"; exit 1; }
ln -sfn "$device" "$WINEPREFIX/dosdevices/com12"

start=$(date +%s%N)
status=0
# Wine's drive Z: is the Linux root.
"$wine_run" "$cli" write "Z:${file//\//\\}" >"$work/cli.out" 2>"$work/cli.err" || status=$?
elapsed=$((($(date +%s%N) - start) / 1000000))
echo "velmora-cli.exe write: exit $status after $elapsed ms"
cat "$work/cli.out"
[ "$status" -eq 0 ] || { cat "$work/cli.err"; exit 1; }

sim_status=0
wait "$sim_pid" || sim_status=$?
sim_pid=
cat "$work/sim.log"
[ "$sim_status" -eq 0 ] || { echo "the controller's table differs from the file (exit $sim_status)"; exit 1; }
grep -q '写入完成' "$work/cli.out" || { echo "no completion message"; exit 1; }
echo "every command arrived as written"
