#!/usr/bin/env bash
# Lists every C++ file of the repository that clang-format (the repository's
# .clang-format) would change; exits 1 when there is one. `--fix` formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
[ "${1:-}" = "--fix" ] && fix=1
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ $fix -eq 1 ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f (tools/check-format.sh --fix)" >&2
    bad=$((bad + 1))
  fi
done
[ $bad -eq 0 ] || { echo "$bad file(s) differ from .clang-format" >&2; exit 1; }
echo "format: every file as .clang-format writes it"
