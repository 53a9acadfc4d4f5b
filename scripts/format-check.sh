#!/usr/bin/env bash
# Checks the C++ files tracked by git (src, tests, tools, bench, fuzz) against the
# project's .clang-format.
#
#   scripts/format-check.sh         prints each file that clang-format would change and
#                                   exits 1 when there is one (0: all formatted)
#   scripts/format-check.sh --fix   formats those files in place
#
# CLANG_FORMAT names another clang-format program (default: clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}

fix=false
case "${1:-}" in
  "") ;;
  --fix) fix=true ;;
  *)
    echo "usage: $0 [--fix]" >&2
    exit 2
    ;;
esac
if ! command -v "$CLANG_FORMAT" >/dev/null; then
  echo "$0: $CLANG_FORMAT not found (scripts/setup.sh installs it)" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- \
  'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' \
  'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')

differing=()
for file in "${files[@]}"; do
  if ! "$CLANG_FORMAT" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
    differing+=("$file")
  fi
done

if [[ ${#differing[@]} -eq 0 ]]; then
  echo "All ${#files[@]} C++ files are formatted."
  exit 0
fi
if $fix; then
  "$CLANG_FORMAT" --style=file -i "${differing[@]}"
  printf 'formatted %s\n' "${differing[@]}"
  exit 0
fi
printf '%s\n' "${differing[@]}"
echo "${#differing[@]} of ${#files[@]} C++ files differ from .clang-format;" \
  "scripts/format-check.sh --fix formats them." >&2
exit 1
