#!/usr/bin/env bash
# Formats the C and C++ sources with .clang-format (the files git tracks under src/, emulator/,
# tests/, bench/ and fuzz/, and new ones not yet added).
#
#   tools/format.sh            format them in place
#   tools/format.sh --check    change nothing; list the files that are not formatted, fail if any
#   tools/format.sh FILE...    only these files (with or without --check)
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
if [ "${1:-}" = "--check" ]; then
    check=true
    shift
fi

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
    echo "format: $clang_format not found (install the clang-format package, or set CLANG_FORMAT)" >&2
    exit 2
fi

if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
        'src/*.c' 'src/*.cpp' 'src/*.h' 'emulator/*.c' 'emulator/*.cpp' 'emulator/*.h' \
        'tests/*.c' 'tests/*.cpp' 'tests/*.h' 'bench/*.c' 'bench/*.cpp' 'bench/*.h' \
        'fuzz/*.c' 'fuzz/*.cpp' 'fuzz/*.h' | sort -u)
fi
[ ${#files[@]} -eq 0 ] && exit 0

if ! $check; then
    "$clang_format" -i --style=file "${files[@]}"
    exit 0
fi

unformatted=()
for file in "${files[@]}"; do
    if ! "$clang_format" --style=file --dry-run -Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "format: ${#unformatted[@]} of ${#files[@]} files are not formatted (tools/format.sh formats them):"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
fi
echo "format: all ${#files[@]} files are formatted"
