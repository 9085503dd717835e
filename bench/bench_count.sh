#!/usr/bin/env bash
# Times the download counting (tly32 -m) on a large BBS against its floor.
#
#   bench/bench_count.sh [TLY32] [WORKDIR]
#
# TLY32 defaults to build/tly32 (build it with -DCMAKE_BUILD_TYPE=Release),
# WORKDIR to a new temporary directory. The tree has 500 areas of 2,000
# entries and a log of 200,000 lines with 50,000 transfers, read without a
# snapshot (a sysop's first run). Every timed run works on a fresh copy.
#
# The floor is reading the log once and writing every touched catalogue twice
# (its new content and its backup): `cat` of the log and two `cp` per touched
# catalogue. A second floor does the same copies inside one process, without
# the start of a `cp` per file.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
tly32="$(realpath "${1:-$here/../build/tly32}")"
work="${2:-$(mktemp -d /tmp/tly-bench-count-XXXXXX)}"
runs="${RUNS:-5}"
[ -x "$tly32" ] || { echo "no program at $tly32" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install -y hyperfine)" >&2; exit 1; }

mkdir -p "$work"
tree="$work/tree"
run="$work/run"
if [ ! -f "$tree/logs/bink.log" ]; then
  python3 "$here/make_bbs.py" "$tree" --areas 500 --entries 2000 --log-lines 200000 --transfers 50000
fi

# The catalogues that the log's transfers go into (folder names are lower
# case on disk, upper case in the log).
grep -oiE 'files\\a[0-9]+\\' "$tree/logs/bink.log" | tr 'A-Z\\' 'a-z ' | sort -u |
  awk '{ print "files/" $2 "/files.bbs" }' >"$work/touched.txt"
echo "touched catalogues: $(wc -l <"$work/touched.txt")"
echo "log: $(wc -l <"$tree/logs/bink.log") lines, $(du -h "$tree/logs/bink.log" | cut -f1)"

cat >"$work/floor.sh" <<EOF
#!/usr/bin/env bash
cd "$run"
cat logs/bink.log >/dev/null
while read -r f; do
  d=\${f%/*}
  cp "\$f" "\$d/FILESFILES.NEW"
  cp "\$f" "\$d/FILESFILES.SAV"
done <"$work/touched.txt"
EOF
cat >"$work/floor_one_process.py" <<EOF
import shutil, os
os.chdir("$run")
with open("logs/bink.log", "rb") as log:
    while log.read(1 << 20):
        pass
for f in open("$work/touched.txt").read().split():
    d = os.path.dirname(f)
    shutil.copyfile(f, os.path.join(d, "FILESFILES.NEW"))
    shutil.copyfile(f, os.path.join(d, "FILESFILES.SAV"))
EOF
chmod +x "$work/floor.sh"

fresh="rm -rf '$run' && cp -a '$tree' '$run'"
hyperfine --runs "$runs" --export-markdown "$work/result.md" \
  --prepare "$fresh" \
  -n "tly32 -m" "cd '$run' && TLY_DRIVE_C='$run' '$tly32' -m >/dev/null" \
  -n "floor: cat + cp" "'$work/floor.sh'" \
  -n "floor: one process" "python3 '$work/floor_one_process.py'"

# One more run to show that the counting was complete.
eval "$fresh"
(cd "$run" && TLY_DRIVE_C="$run" "$tly32" -m | tail -3)
echo "results: $work/result.md"
