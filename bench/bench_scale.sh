#!/usr/bin/env bash
# The four jobs at scale against their I/O floors, measured in one go.
#
#   bench/bench_scale.sh [TLY32] [WORKDIR]
#
# TLY32 defaults to build/tly32 (build it with -DCMAKE_BUILD_TYPE=Release),
# WORKDIR to a new temporary directory. Two generated BBS trees:
#   A  200 areas x 1,000 entries, a log of 100,000 lines with 25,000 transfers
#   B  20 areas x 200 entries, a log of 2,000,000 lines with 500,000 transfers
# Rows (each timed as the median of RUNS runs, 3 by default, every run on a
# fresh copy; every floor is one process per step and ends with the file
# system flush that the job owes where the job must make its files durable):
#   -m        tree A   floor: cat of the log; cp -r of the catalogues twice; sync -f
#   -i        tree A   floor: cp -r of the catalogues twice; sync -f
#   -b        tree A   floor: cat of every catalogue
#   -m big    tree B   floor: grep of the transfer lines into a file; cp -r twice;
#                      sync -f (the program log is on)
# After the timing, one more run of each job is checked to have done its work.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
tly32="$(realpath "${1:-$here/../build/tly32}")"
work="${2:-$(mktemp -d /tmp/tly-bench-scale-XXXXXX)}"
runs="${RUNS:-3}"
[ -x "$tly32" ] || { echo "no program at $tly32" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install -y hyperfine)" >&2; exit 1; }
mkdir -p "$work"

make_tree() {  # name areas entries lines transfers
  [ -f "$work/$1/logs/bink.log" ] ||
    python3 "$here/make_bbs.py" "$work/$1" --areas "$2" --entries "$3" --log-lines "$4" --transfers "$5"
}
make_tree A 200 1000 100000 25000
make_tree B 20 200 2000000 500000

# The median of one command's runs, in seconds, from hyperfine's JSON.
median() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$1"
}

# time NAME TREE COMMAND: the median of COMMAND run in a fresh copy of TREE.
time_in_copy() {
  local name=$1 tree=$2 command=$3 run="$work/run"
  hyperfine --runs "$runs" --style none --export-json "$work/$name.json" \
    --prepare "rm -rf '$run' && cp -a '$work/$tree' '$run' && sync -f '$run'" \
    "cd '$run' && TLY_DRIVE_C='$run' $command" >/dev/null
  median "$work/$name.json"
}

copy_twice='cp -r files files.new && cp -r files files.sav && sync -f files'
printf '%-8s %10s %10s %8s %6s\n' job tly32 floor ratio goal
row() {  # label goal tree tly-args floor-command
  local label=$1 goal=$2 tree=$3 args=$4 floor=$5
  local t f
  t=$(time_in_copy "tly-$label" "$tree" "'$tly32' $args >/dev/null; true")
  f=$(time_in_copy "floor-$label" "$tree" "$floor")
  python3 -c 'import sys; t,f=float(sys.argv[1]),float(sys.argv[2]); print("%-8s %9.3fs %9.3fs %7.2fx %5sx" % (sys.argv[3], t, f, t/f, sys.argv[4]))' \
    "$t" "$f" "$label" "$goal"
}
row "-m" 2 A "-m" "cat logs/bink.log >/dev/null && $copy_twice"
row "-i" 2 A "-i" "$copy_twice"
row "-b" 1.5 A "-b" "cat files/*/files.bbs >/dev/null"
row "-m big" 5 B "-m" "grep -E 'DL-|Sent' logs/bink.log >transfers.txt && $copy_twice"

# Each job did its work: every transfer found, every catalogue rewritten,
# both lists written.
check() {  # tree args expected-text
  local run="$work/run"
  rm -rf "$run" && cp -a "$work/$1" "$run"
  (cd "$run" && TLY_DRIVE_C="$run" "$tly32" $2 >"$work/check.out" || true)
  grep -q "$3" "$work/check.out" || { echo "check failed: $2 on $1 lacks '$3'" >&2; exit 1; }
}
found() {  # the transfers that the last check's run found, over all parts
  sed -n 's/.*Found \([0-9]*\) possible download(s).*/\1/p' "$work/check.out" | paste -sd+ | bc
}
check A -m "Processing complete"
[ "$(found)" = 25000 ] || { echo "check failed: -m on A found $(found)" >&2; exit 1; }
check A -i "Processed 200 Areas out of 200"
check A -b "Processed 200 Areas with"
[ -s "$work/run/BESTDL.MEC" ] && [ -s "$work/run/BESTFULL.MEC" ] || { echo "check failed: lists" >&2; exit 1; }
check B -m "Processing complete"
[ "$(found)" = 500000 ] || { echo "check failed: -m on B found $(found)" >&2; exit 1; }
[ -s "$work/run/TLY.LOG" ] || { echo "check failed: no program log" >&2; exit 1; }
echo "every job checked; results in $work"
