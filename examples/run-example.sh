#!/usr/bin/env bash
# Builds tly and runs the whole nightly job on a copy of the example BBS:
# first the maintenance of every catalogue (-i), then the counting of the
# logs with the top-download list (-m -b), then the plain bulletin and the
# web page with its JSON list. Then the same on a copy of the Linux example
# (Maximus/UNIX with binkd) with tly2.
# The tracked examples stay untouched; the copies are made anew on every run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

if [ -f "$root/CMakeLists.txt" ]; then
  # In the source tree: build first, copy to out/example.
  build=${TLY_BUILD_DIR:-$root/build}
  cmake -S "$root" -B "$build" >/dev/null
  cmake --build "$build" -j2 --target tly2 tly32 >/dev/null
  bin=$build
  out=$root/out/example
  out_linux=$root/out/example-linux
else
  # Installed (PREFIX/share/tly/examples, or PREFIX/share/doc/tly/examples
  # from the Debian package): the programs are in PREFIX/bin, the copy goes
  # to ./tly-example.
  case $here in
    */share/doc/tly/examples) prefix=$here/../../../.. ;;
    *) prefix=$here/../../.. ;;
  esac
  bin=${TLY_BIN:-$(cd "$prefix/bin" && pwd)}
  out=${TLY_EXAMPLE_OUT:-$PWD/tly-example}
  out_linux=${out}-linux
fi

rm -rf "$out"
mkdir -p "$out"
cp -R "$root/examples/bbs/." "$out/"
export TLY_DRIVE_C=$out
cd "$out"

# The exit status is the last job's value (1 for -i and -b), so it is shown
# rather than taken for a failure.
run_tly() {
  local program=${program:-tly32}
  echo "== $program $*"
  local status=0
  "$bin/$program" "$@" || status=$?
  echo "== exit status $status"
}
run_tly -i
run_tly -m -b
run_tly -cbulletin.cfg -b
run_tly -cweb.cfg -b

cat <<EOT

Results under $out:
  MAX/BESTDL.MEC      top-download list for the BBS (display-file source)
  MAX/BESTFULL.MEC    the same over all areas
  MAX/BULLETIN.TXT    plain ASCII bulletin
  MAX/top.html        web page with a bar per file
  MAX/top.json        the downloads of the last 7 days, as JSON
  FILES/*/FILES.BBS   catalogues with their counters (backups: FILESFILES.SAV)
  MAX/LOG/TLY.LOG     the program's log; MAX/LOG/DLSTATS.LOG the downloads
EOT

# The Linux example: tly2 reads the 3.xx area file of Maximus/UNIX and runs
# from the system directory, whose relative paths the area file and the
# BBS's log use. binkd names sent files by absolute paths: the example's log
# holds @SYS@ for the system directory, filled in for the copy.
rm -rf "$out_linux"
mkdir -p "$out_linux"
cp -R "$root/examples/linux/." "$out_linux/"
sed -i "s|@SYS@|$out_linux|g" "$out_linux/log/binkd.log"
cd "$out_linux"
program=tly2 run_tly -i
program=tly2 run_tly -m -b

cat <<EOT

Results under $out_linux:
  misc/bestdl.mec      top-download list (display-file source)
  file/*/files.bbs     catalogues with their counters (backups: filesfiles.sav)
  log/tly.log          the program's log; log/dlstats.log the downloads
EOT
