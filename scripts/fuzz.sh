#!/usr/bin/env bash
# Builds one libFuzzer target with clang (the fuzz preset) and runs it for a
# while.
#   bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# The corpus grows in build/fuzz/corpus/TARGET and is reused by the next
# run; it starts from the kept corpus fuzz/corpus/TARGET, which the sanitize
# preset's tests replay. fuzz/TARGET.dict, when present, is handed to
# the fuzzer. A finding stops the run, leaves a crash-* file in
# build/fuzz/findings/TARGET and makes the script fail.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/environment.sh"
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
    echo "usage: bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2
    exit 2
fi
target=$1
seconds=$2
shift 2

bash scripts/deps.sh clang
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "$target"

corpus=build/fuzz/corpus/$target
findings=build/fuzz/findings/$target
mkdir -p "$corpus" "$findings"
options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/")
if [ -f "fuzz/$target.dict" ]; then
    options+=(-dict="fuzz/$target.dict")
fi
exec "build/fuzz/fuzz/$target" "${options[@]}" "$@" "$corpus" "fuzz/corpus/$target"
