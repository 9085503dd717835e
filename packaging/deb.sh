#!/usr/bin/env bash
# Builds the Debian package of tly for one architecture and checks it with
# lintian:
#
#   packaging/deb.sh ARCH VERSION OUTDIR     (ARCH: amd64, arm64 or armhf)
#
# makes OUTDIR/tly_VERSION_ARCH.deb (VERSION is the CMake project's; the
# package is tly's own, so it has no Debian revision and its changelog is
# changelog.gz, as for every native package). amd64 is built with the host's compiler, arm64
# and armhf with Debian's cross compilers against Debian's multiarch
# libraries; the script installs what it needs (as root, with apt-get).
#
# The package is put together with dpkg-deb from `cmake --install` and the
# files under packaging/debian/: every path, mode, conffile and maintainer
# script is in plain sight here, the programs are stripped as Debian strips
# them, and dpkg-shlibdeps gives the dependencies from the built programs.
#
# Environment: TLY_MAINTAINER (the Maintainer field and the changelog's
# signature), SOURCE_DATE_EPOCH (the changelog's date and the files' times;
# default: the last commit's time), TLY_DEB_BUILD_DIR (the build folder;
# default build-deb-ARCH in the project).
set -euo pipefail

usage() {
  echo "usage: packaging/deb.sh ARCH VERSION OUTDIR   (ARCH: amd64, arm64, armhf)" >&2
  exit 2
}
[ $# -eq 3 ] || usage
arch=$1
version=$2
outdir=$3
root=$(cd "$(dirname "$0")/.." && pwd)
here=$root/packaging/debian

case $arch in
  amd64) triplet=x86_64-linux-gnu; compiler=g++; toolchain= ;;
  arm64) triplet=aarch64-linux-gnu; compiler=g++-aarch64-linux-gnu
         toolchain=$root/cmake/toolchain-aarch64-linux-gnu.cmake ;;
  armhf) triplet=arm-linux-gnueabihf; compiler=g++-arm-linux-gnueabihf
         toolchain=$root/cmake/toolchain-arm-linux-gnueabihf.cmake ;;
  *) usage ;;
esac
[[ $version =~ ^[0-9][0-9.]*$ ]] || { echo "deb.sh: not a version: $version" >&2; exit 2; }
debversion=$version
maintainer=${TLY_MAINTAINER:-the tly developers <tly@example.org>}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

# What the build needs. The target's C library and zlib (multiarch, beside
# the host's) are what the cross build links and what dpkg-shlibdeps reads.
if [ "$arch" != "$(dpkg --print-architecture)" ] \
  && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  dpkg --add-architecture "$arch"
fi
need=()
for pkg in cmake "$compiler" dpkg-dev lintian "zlib1g-dev:$arch" "libc6-dev:$arch"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq "${need[@]}" >/dev/null
fi

# The build: the programs only, with Debian's hardening flags for the
# target (dpkg-buildflags), in the build type the tests run on.
build=${TLY_DEB_BUILD_DIR:-$root/build-deb-$arch}
flags() { (cd "$root" && DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
cxxflags="$(flags CPPFLAGS) $(flags CXXFLAGS)"
ldflags=$(flags LDFLAGS)
cmake_args=(-S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTLY_TESTS=OFF
  -DCMAKE_INSTALL_PREFIX=/usr -DTLY_INSTALL_EXAMPLESDIR=share/doc/tly/examples
  "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags")
[ -z "$toolchain" ] || cmake_args+=("-DCMAKE_TOOLCHAIN_FILE=$toolchain")
cmake "${cmake_args[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target tly2 tly32

# The tree of the package.
stage=$build/package
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" >/dev/null
doc=$stage/usr/share/doc/tly
for program in tly2 tly32; do
  # As dh_strip strips: the debug information, the compiler's notes.
  "$triplet-strip" --remove-section=.comment --remove-section=.note --strip-unneeded \
    "$stage/usr/bin/$program"
done
gzip -9n "$stage/usr/share/man/man1/tly.1"
# `man tly2` and `man tly32` open the same page.
ln -s tly.1.gz "$stage/usr/share/man/man1/tly2.1.gz"
ln -s tly.1.gz "$stage/usr/share/man/man1/tly32.1.gz"
install -m 644 "$root/README.md" "$doc/README.md"
gzip -9n "$doc/README.md"
install -m 644 "$here/copyright" "$doc/copyright"
# The changelog: one entry per version, made from the version alone, so the
# CMake project stays the version's only home.
{
  echo "tly ($debversion) unstable; urgency=medium"
  echo
  echo "  * tly $version for Debian ($arch)."
  echo
  echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} >"$doc/changelog"
gzip -9n "$doc/changelog"
install -D -m 644 "$here/tly.service" "$stage/lib/systemd/system/tly.service"
install -D -m 644 "$here/tly.timer" "$stage/lib/systemd/system/tly.timer"
install -D -m 644 "$here/tly.default" "$stage/etc/default/tly"
install -D -m 755 "$here/tly-nightly" "$stage/usr/libexec/tly/tly-nightly"
# The examples are copied, never run in place; the example script is the
# one to run.
find "$doc/examples" -type f ! -name run-example.sh -exec chmod 644 {} +
find "$stage" -type d -exec chmod 755 {} +

# The control files.
mkdir -p "$stage/DEBIAN"
install -m 755 "$here/postinst" "$here/prerm" "$here/postrm" "$stage/DEBIAN/"
echo /etc/default/tly >"$stage/DEBIAN/conffiles"
# dpkg-shlibdeps reads the libraries of the target (libc6 and zlib1g of
# ARCH) and wants a source package around it.
shlib=$build/shlibdeps
rm -rf "$shlib"
mkdir -p "$shlib/debian"
printf 'Source: tly\n\nPackage: tly\nArchitecture: any\n' >"$shlib/debian/control"
(cd "$shlib" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O -e"$stage/usr/bin/tly2" -e"$stage/usr/bin/tly32") \
  >"$shlib/substvars"
depends=$(sed -n 's/^shlibs:Depends=//p' "$shlib/substvars")
[ -n "$depends" ] || { echo "deb.sh: dpkg-shlibdeps found no dependency" >&2; exit 1; }
installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
cat >"$stage/DEBIAN/control" <<EOF
Package: tly
Version: $debversion
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Section: comm
Priority: optional
Description: download counters and top-download lists for Maximus file areas
 tly is a nightly batch tool for a Maximus BBS (Maximus/UNIX and its
 revival on Linux, or a DOS, OS/2 or Windows system whose files are
 reachable here) beside FidoNet mailers (BinkleyTerm, binkd). It counts the
 downloads that the BBS's and the mailers' logs record into the counter
 field of each file's FILES.BBS entry, keeps the catalogues in standard
 form, and writes the most downloaded files as a paged list for the BBS's
 display compiler, as plain text, HTML or JSON.
 .
 The package holds both programs, tly2 and tly32, the example BBSes and a
 systemd timer for the nightly job, installed but not enabled (see tly(1)).
EOF
(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z \
  | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/conffiles" "$stage/DEBIAN/md5sums"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$outdir"
deb=$outdir/tly_${debversion}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null

# lintian: no error. Its warnings are shown, none overridden; those that
# stay, and why, are in the README's "Install" section.
echo "deb.sh: $deb"
lintian --fail-on error --tag-display-limit 0 "$deb"
