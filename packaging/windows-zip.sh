#!/usr/bin/env bash
# Builds the Windows zip of tly for one architecture:
#
#   packaging/windows-zip.sh win64|win32 VERSION OUTDIR
#
# makes OUTDIR/tly-VERSION-ARCH.zip, with at its root tly2.exe and tly32.exe
# (cross-built with Debian's MinGW, statically linked, zlib inside: no DLL
# beside them), README.txt, the manual as text (tly.txt) and LICENSE.txt (CR
# LF line ends), the example BBS as in the sources (examples\bbs) and
# run-example.cmd, which runs the example's nightly job on a copy of it
# (the README's "Install" section tells a sysop what is in the zip).
# Run from anywhere; builds in out/windows/build-ARCH and installs the Debian
# packages it needs.
set -euo pipefail
cd "$(dirname "$0")/.."

die() { echo "windows-zip.sh: $*" >&2; exit 1; }
[ $# -eq 3 ] || die "usage: packaging/windows-zip.sh win64|win32 VERSION OUTDIR"
arch=$1 version=$2 outdir=$3
case "$arch" in
  win64) cpu=x86_64 compiler=g++-mingw-w64-x86-64 ;;
  win32) cpu=i686 compiler=g++-mingw-w64-i686 ;;
  *) die "unknown architecture $arch (win64 or win32)" ;;
esac
project_version="$(sed -n 's/^project(tly VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ "$version" = "$project_version" ] ||
  die "version $version is not the project's ($project_version in CMakeLists.txt)"

# libz-mingw-w64-dev: zlib for the Windows programs, linked in statically
# (compressed rotated logs); groff-base renders the manual; zip packs.
need=()
for pkg in cmake "$compiler" libz-mingw-w64-dev groff-base zip; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq "${need[@]}"
fi

# Without the link time in the programs' headers, the same sources give the
# same programs.
build="out/windows/build-$arch"
cmake -S . -B "$build" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release -DTLY_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-mingw-$cpu.cmake" \
  -DCMAKE_EXE_LINKER_FLAGS=-Wl,--no-insert-timestamp >/dev/null
cmake --build "$build" -j2 --target tly2 tly32 >/dev/null
# A program without zlib would report every compressed log as unreadable.
grep -q '^ZLIB_LIBRARY_RELEASE:FILEPATH=.*/libz\.a$' "$build/CMakeCache.txt" ||
  die "zlib for $arch not found (libz-mingw-w64-dev)"
# Only DLLs that every Windows has.
for exe in tly2 tly32; do
  dlls="$("$cpu-w64-mingw32-objdump" -p "$build/$exe.exe" | sed -n 's/^\s*DLL Name: //p')"
  for dll in $dlls; do
    case "${dll,,}" in
      kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll) ;;
      *) die "$exe.exe needs $dll" ;;
    esac
  done
done

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
crlf() { sed 's/\r*$/\r/'; }
cp "$build/tly2.exe" "$build/tly32.exe" "$stage/"
crlf <README.md >"$stage/README.txt"
crlf <LICENSE >"$stage/LICENSE.txt"
# The manual as man shows it, without bold or underlining.
groff -Tascii -man -P-cbou doc/tly.1 | crlf >"$stage/tly.txt"
crlf <packaging/windows/run-example.cmd >"$stage/run-example.cmd"
# The example BBS byte for byte (its files are DOS files already). The Linux
# example is left out: a Maximus/UNIX system with LF line ends and Linux
# paths, which a Windows program would rewrite as Windows writes catalogues.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z examples/bbs | xargs -0 cp --parents -t "$stage"
else
  cp -R --parents examples/bbs "$stage"
fi

# The same bytes for the same sources: every file dated by the last commit
# (or SOURCE_DATE_EPOCH), names in a fixed order, no extra attributes.
epoch="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}"
find "$stage" -mindepth 1 -exec touch -h -d "@$epoch" {} +
mkdir -p "$outdir"
zip_path="$(cd "$outdir" && pwd)/tly-$version-$arch.zip"
rm -f "$zip_path"
(cd "$stage" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort |
  TZ=UTC0 zip -X -q "$zip_path" -@)
echo "windows-zip.sh: made $zip_path"
