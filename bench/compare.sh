#!/usr/bin/env bash
# Two builds of tly32 on the same job, run in turn on fresh copies of a
# bench tree, so that a change of the machine's speed (a virtual machine's
# drifts by a third within an hour) meets both alike: the medians of the
# wall and CPU times of each, and B/A.
#
#   bench/compare.sh A B JOB [RUNS] [WORKDIR]
#
# JOB is -m, -i or -b on tree A of bench_scale.sh, or "big" for -m on its
# tree B; RUNS defaults to 11. WORKDIR (by default /tmp/tly-bench-compare)
# holds the trees, made as bench_scale.sh makes them when missing; the work
# folder of a bench_scale.sh run can be given to use its trees.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
[ $# -ge 3 ] || { sed -n '2,12p' "$0" >&2; exit 2; }
a="$(realpath "$1")" b="$(realpath "$2")" job=$3 runs=${4:-11}
work="${5:-/tmp/tly-bench-compare}"
for program in "$a" "$b"; do
  [ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
done
mkdir -p "$work"
make_tree() {  # name areas entries lines transfers
  [ -f "$work/$1/logs/bink.log" ] ||
    python3 "$here/make_bbs.py" "$work/$1" --areas "$2" --entries "$3" --log-lines "$4" --transfers "$5"
}
if [ "$job" = big ]; then
  make_tree B 20 200 2000000 500000
else
  make_tree A 200 1000 100000 25000
fi

python3 - "$a" "$b" "$job" "$runs" "$work" <<'PY'
import os, statistics, subprocess, sys, time
a, b, job, runs, work = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
tree, args = ("B", ["-m"]) if job == "big" else ("A", [job])
run = os.path.join(work, "run")

def timed(program):
    subprocess.run(f"rm -rf '{run}' && cp -a '{work}/{tree}' '{run}' && sync -f '{run}'",
                   shell=True, check=True)
    env = dict(os.environ, TLY_DRIVE_C=run)
    start = time.perf_counter()
    child = subprocess.Popen([program] + args, cwd=run, env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime

times = {a: [], b: []}
for _ in range(runs):
    for program in (a, b):
        times[program].append(timed(program))
median = lambda values: statistics.median(values) * 1000
wall = {p: median([w for w, _ in times[p]]) for p in times}
cpu = {p: median([c for _, c in times[p]]) for p in times}
print(f"{job}: wall A {wall[a]:.1f} ms  B {wall[b]:.1f} ms  B/A {wall[b] / wall[a]:.3f}"
      f"   cpu A {cpu[a]:.1f} ms  B {cpu[b]:.1f} ms  B/A {cpu[b] / cpu[a]:.3f}")
PY
