#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as .clang-format says.
# `bash scripts/format-check.sh --fix` formats them instead.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/environment.sh"
cd "$(dirname "$0")/.."
bash scripts/deps.sh format
mapfile -t files < <(git ls-files '*.cpp' '*.h')
# An empty list would pass unchecked (clang-format would read its input).
if [ ${#files[@]} -eq 0 ]; then
    echo "clang-format: git lists no C++ files here; the check needs a git checkout"
    exit 1
fi
if [ "${1:-}" = --fix ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
mkdir -p build
if ! clang-format --dry-run --Werror "${files[@]}" 2>build/format-check.log; then
    grep -E '^[^ ].*: (error|warning): ' build/format-check.log | cut -d: -f1 | sort -u \
        | sed 's/^/not formatted: /'
    echo "clang-format: the files above differ from .clang-format (bash scripts/format-check.sh --fix)"
    exit 1
fi
echo "clang-format: ${#files[@]} files formatted"
