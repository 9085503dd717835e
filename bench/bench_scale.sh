#!/usr/bin/env bash
# The four jobs at scale against their I/O floors, measured in one go.
#
#   bench/bench_scale.sh [TLY32] [WORKDIR]
#
# TLY32 defaults to build/tly32 (build it with -DCMAKE_BUILD_TYPE=Release),
# WORKDIR to a new temporary directory. Two generated BBS trees:
#   A  200 areas x 1,000 entries, a log of 100,000 lines with 25,000 transfers
#   B  20 areas x 200 entries, a log of 2,000,000 lines with 500,000 transfers
# Rows (each timed as the median of RUNS runs, 5 by default, every run on a
# fresh copy, the job's runs and its floor's taken in turn so that a change
# in the machine's load meets both alike; every floor is one process per
# step and ends with the file system flush that the job owes where the job
# must make its files durable):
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
runs="${RUNS:-5}"
[ -x "$tly32" ] || { echo "no program at $tly32" >&2; exit 1; }
mkdir -p "$work"

make_tree() {  # name areas entries lines transfers
  [ -f "$work/$1/logs/bink.log" ] ||
    python3 "$here/make_bbs.py" "$work/$1" --areas "$2" --entries "$3" --log-lines "$4" --transfers "$5"
}
make_tree A 200 1000 100000 25000
make_tree B 20 200 2000000 500000

# pair TREE JOB FLOOR: the medians of JOB and FLOOR, in seconds, each run in
# a fresh copy of TREE, their runs in turn; the time of starting the shell
# that runs them (measured alike) is taken off both, as hyperfine does.
pair() {
  python3 - "$work" "$1" "$2" "$3" "$runs" <<'PY'
import statistics, subprocess, sys, time
work, tree, job, floor, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
run = f"{work}/run"
def timed(command):
    subprocess.run(f"rm -rf '{run}' && cp -a '{work}/{tree}' '{run}' && sync -f '{run}'",
                   shell=True, check=True)
    start = time.perf_counter()
    subprocess.run(f"cd '{run}' && TLY_DRIVE_C='{run}' {command}", shell=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start
times = {job: [], floor: [], ":": []}
for _ in range(runs):
    for command in (job, floor, ":"):
        times[command].append(timed(command))
shell = statistics.median(times[":"])
print(statistics.median(times[job]) - shell, statistics.median(times[floor]) - shell)
PY
}

copy_twice='cp -r files files.new && cp -r files files.sav && sync -f files'
printf '%-8s %10s %10s %8s %6s\n' job tly32 floor ratio goal
row() {  # label goal tree tly-args floor-command
  local label=$1 goal=$2 tree=$3 args=$4 floor=$5
  local t f
  read -r t f < <(pair "$tree" "'$tly32' $args" "$floor")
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
