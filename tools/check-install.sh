#!/usr/bin/env bash
# Installs a build into a scratch folder, then makes its Debian package and
# unpacks that into another, and checks in both that every file is in its
# place and that each installed program starts (--version).
#   tools/check-install.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' \
  "$build/CPackConfig.cmake" | head -n 1)

expected=(
  bin/deskwand bin/deskwand-desk bin/deskwand-wakeup lib/deskwand/deskwand-share.so
  lib/systemd/system-sleep/deskwand-wakeup
  share/applications/deskwand.desktop
  share/metainfo/org.deskwand.Deskwand.metainfo.xml
  share/icons/hicolor/16x16/apps/deskwand.png share/icons/hicolor/48x48/apps/deskwand.png
  share/icons/hicolor/256x256/apps/deskwand.png share/icons/hicolor/scalable/apps/deskwand.svg
  share/man/man1/deskwand.1.gz share/man/man1/deskwand-desk.1.gz
  share/man/man1/deskwand-wakeup.1.gz share/doc/deskwand/copyright
  share/doc/deskwand/changelog.gz
)

failures=0
check_tree() {
  local root=$1 label=$2 file program
  for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || { echo "$label: missing $file"; failures=$((failures + 1)); }
  done
  [ -x "$root/lib/systemd/system-sleep/deskwand-wakeup" ] ||
    { echo "$label: the sleep hook is not executable"; failures=$((failures + 1)); }
  for program in deskwand deskwand-desk deskwand-wakeup; do
    local said
    said=$(timeout 10 "$root/bin/$program" --version 2>&1) || true
    [ "$said" = "$program $version" ] ||
      { echo "$label: $program --version said '$said'"; failures=$((failures + 1)); }
  done
  # --serve without a desk is refused by the share module: it was found and loaded.
  said=$(timeout 10 "$root/bin/deskwand" --serve 2>&1) || true
  [[ "$said" == *"--serve needs --connect"* ]] ||
    { echo "$label: deskwand --serve said '$said'"; failures=$((failures + 1)); }
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix" "cmake --install"

if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  (cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
  deb=$(ls "$scratch"/package/*.deb)
  dpkg-deb -x "$deb" "$scratch/root"
  check_tree "$scratch/root/usr" "dpkg -x $(basename "$deb")"
  for needed in libqt6widgets6 libsqlite3-0; do
    dpkg-deb -f "$deb" Depends | grep -q "$needed" ||
      { echo "the package does not depend on $needed"; failures=$((failures + 1)); }
  done
  # Packed relocations need a C library that reads them.
  if readelf -V "$scratch/root/usr/bin/deskwand" | grep -q GLIBC_ABI_DT_RELR &&
    ! dpkg-deb -f "$deb" Depends | grep -Eq 'libc6 \(>= 2\.(3[6-9]|[4-9][0-9])'; then
    echo "the program's relocations need libc6 2.36, which the package does not ask for"
    failures=$((failures + 1))
  fi
else
  echo "dpkg-deb or dpkg-shlibdeps missing: the package itself is not checked"
fi

[ "$failures" -eq 0 ] || { echo "$failures problem(s)"; exit 1; }
echo "installed and packaged: every file in place, every program starts"
