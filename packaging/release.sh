#!/usr/bin/env bash
# Builds every release artefact of tly into out/release/ and their SHA256SUMS:
# the Debian packages (amd64, arm64, armhf) and the Windows zips (win64,
# win32). Run from the project's root; installs the Debian packages it needs.
#
#   packaging/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."

version="$(sed -n 's/^project(tly VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 1; }
out="out/release"
rm -rf "$out"
mkdir -p "$out"

for arch in amd64 arm64 armhf; do
  packaging/deb.sh "$arch" "$version" "$out"
done
for arch in win64 win32; do
  packaging/windows-zip.sh "$arch" "$version" "$out"
done

(cd "$out" && sha256sum -- *.deb *.zip > SHA256SUMS)
echo "tly $version: made in $out/"
(cd "$out" && ls -l -- *.deb *.zip SHA256SUMS | awk '{printf "  %-32s %9d bytes\n", $9, $5}')
