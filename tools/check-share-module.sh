#!/usr/bin/env bash
# Checks the program and its share module against each other: the program
# needs none of the libraries that only sharing uses, every symbol of the
# program's that the module needs is exported by the program, and the module
# holds no second copy of code that the program has. ld does not link a
# module against a program, so this is the check that it would have made.
#   tools/check-share-module.sh PROGRAM MODULE
set -euo pipefail
program=${1:?program}
module=${2:?module}
failures=0

needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for lib in libQt6Network libQt6HttpServer libQt6WebSockets libqrencode; do
  if grep -q "^$lib\." <<<"$needed"; then
    echo "$program needs $lib"
    failures=$((failures + 1))
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
nm -D --defined-only "$program" | awk '{print $NF}' | sort -u >"$scratch/exported"
# The program's own names: everything in its namespace.
nm -D --undefined-only "$module" | awk '{print $NF}' | { grep 8deskwand || true; } | sort -u >"$scratch/wanted"
missing=$(comm -23 "$scratch/wanted" "$scratch/exported")
if [ -n "$missing" ]; then
  echo "the program lacks what the module needs:"
  c++filt <<<"$missing"
  failures=$((failures + 1))
fi
# Weak symbols (inline functions, templates) may be in both; anything else
# in both is an object file linked twice. The program's whole symbol table,
# as it exports only what the module uses.
nm -D --defined-only "$module" | awk '$2 ~ /^[TDBR]$/ {print $3}' | { grep 8deskwand || true; } | sort -u \
  >"$scratch/defined"
nm --defined-only "$program" | awk '{print $NF}' | sort -u >"$scratch/own"
twice=$(comm -12 "$scratch/defined" "$scratch/own")
if [ -n "$twice" ]; then
  echo "the module has its own copy of the program's:"
  c++filt <<<"$twice"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "the program leaves sharing to its module, which takes the rest from the program"
