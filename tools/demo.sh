#!/usr/bin/env bash
# Starts a simulated desk on 127.0.0.2 and the remote on 127.0.0.1.
set -euo pipefail
bin=${1:?bin folder}
shift
if [ ! -x "$bin/deskwand" ]; then
  echo "deskwand is not built yet; the desk simulator alone: $bin/deskwand-desk --help"
  exit 0
fi
"$bin/deskwand-desk" --address 127.0.0.2 --demo &
desk=$!
trap 'kill $desk 2>/dev/null || true' EXIT
"$bin/deskwand" --address 127.0.0.1 "$@"
