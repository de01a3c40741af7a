#!/usr/bin/env bash
# Runs the checks of .clang-tidy over the sources of src/ and tools/ with the
# compile commands of a build folder (default build/debug); exits 1 on a
# finding. Tests are not held to them: they poke at code on purpose.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build/debug"}
[ -f "$build/compile_commands.json" ] || { echo "no compile commands in $build" >&2; exit 2; }
cd "$root"
# Only files the build compiles (a tool may be left out of a configuration).
mapfile -t files < <(git ls-files 'src/*.cpp' 'tools/*.cpp' |
  while read -r f; do grep -q "\"file\": \"$root/$f\"" "$build/compile_commands.json" && echo "$f"; done)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet >"$out" 2>/dev/null || status=$?
if [ $status -ne 0 ]; then
  grep -E 'error:|warning:' "$out" | sort -u >&2 || cat "$out" >&2
  echo "clang-tidy found the above" >&2
  exit 1
fi
echo "tidy: ${#files[@]} files pass .clang-tidy"
