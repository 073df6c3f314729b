#!/usr/bin/env bash
# Checks that every C and C++ file of the repository is laid out as the
# repository's .clang-format says (clang-format 14). Lists the files that
# differ and exits 1 when there are any; with --fix it rewrites them instead.
# Usage: format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *)
    echo "usage: format.sh [--fix]" >&2
    exit 2
    ;;
esac
tool=clang-format-14
command -v "$tool" >/dev/null || tool=clang-format
command -v "$tool" >/dev/null || {
  echo "format: clang-format is not installed (scripts/setup.sh test installs it)" >&2
  exit 2
}
differ=()
while IFS= read -r -d '' file; do
  "$tool" --style=file "$file" | cmp -s - "$file" || differ+=("$file")
done < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if ((${#differ[@]} == 0)); then
  echo "format: every file is formatted"
  exit 0
fi
if ((fix)); then
  "$tool" --style=file -i "${differ[@]}"
  printf 'format: reformatted %s\n' "${differ[@]}"
  exit 0
fi
printf 'format: not formatted: %s\n' "${differ[@]}"
echo "format: ${#differ[@]} files differ from .clang-format; bash scripts/format.sh --fix rewrites them" >&2
exit 1
