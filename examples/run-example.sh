#!/usr/bin/env bash
# Builds tly and runs the whole nightly job on a copy of the example BBS:
# first the maintenance of every catalogue (-i), then the counting of the
# logs with the top-download list (-m -b), then the plain bulletin and the
# web page with its JSON list.
# The tracked example stays untouched; the copy is made anew on every run.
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
else
  # Installed (PREFIX/share/tly/examples): the programs are in PREFIX/bin,
  # the copy goes to ./tly-example.
  bin=${TLY_BIN:-$(cd "$here/../../../bin" && pwd)}
  out=${TLY_EXAMPLE_OUT:-$PWD/tly-example}
fi

rm -rf "$out"
mkdir -p "$out"
cp -R "$root/examples/bbs/." "$out/"
export TLY_DRIVE_C=$out
cd "$out"

# The exit status is the last job's value (1 for -i and -b), so it is shown
# rather than taken for a failure.
run_tly() {
  echo "== tly32 $*"
  local status=0
  "$bin/tly32" "$@" || status=$?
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
