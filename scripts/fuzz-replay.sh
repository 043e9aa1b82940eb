#!/usr/bin/env bash
# Replays the kept corpus of every fuzz target (fuzz/corpus/TARGET) once:
# each input runs through its target built with the sanitizers, and any
# crash, leak or broken property fails the script. Seconds, not minutes;
# the test command runs it, so that a change that breaks an input found
# earlier is caught. scripts/fuzz.sh grows a corpus; merge new finds in with
#   build/fuzz/fuzz/TARGET -merge=1 fuzz/corpus/TARGET build/fuzz/corpus/TARGET
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh fuzz
targets=()
for dir in fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
done
cmake --preset fuzz -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"
for target in "${targets[@]}"; do
    inputs=$(find "fuzz/corpus/$target" -type f | wc -l)
    # The reply display opens windows offscreen.
    if ! QT_QPA_PLATFORM=offscreen "build/fuzz/fuzz/$target" -runs=0 "fuzz/corpus/$target" \
        >"build/fuzz/replay-$target.log" 2>&1; then
        tail -n 40 "build/fuzz/replay-$target.log"
        echo "fuzz replay: $target failed on its corpus (log: build/fuzz/replay-$target.log)"
        exit 1
    fi
    echo "fuzz replay: $target, $inputs inputs, no finding"
done
