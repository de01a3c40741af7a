#!/usr/bin/env bash
# Lists every C++ file of the repository that clang-format (the repository's
# .clang-format) would change; exits 1 when there is one. `--fix` formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One clang-format per batch of files, side by side; each file it would
# change is named in a "code should be clang-formatted" warning.
bad=$(printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -n 64 clang-format --dry-run 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  printf 'not formatted: %s (tools/check-format.sh --fix)\n' $bad >&2
  echo "$(wc -l <<<"$bad") file(s) differ from .clang-format" >&2
  exit 1
fi
echo "format: every file as .clang-format writes it"
