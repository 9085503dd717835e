#!/usr/bin/env bash
# Times the top-download list (-b) of a large BBS against its floor: reading
# every catalogue once with cat (and, for reference, counting their lines
# with wc -l, which reads the same bytes with less work per read).
#
#   bench/bench_toplist.sh [PROGRAM] [WORKDIR]
#
# PROGRAM defaults to build/tly32 (build it with -DCMAKE_BUILD_TYPE=Release);
# WORKDIR (default: a fresh temporary directory) receives the BBS tree.
# Needs python3 and hyperfine.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/tly32}")
work=${2:-$(mktemp -d)}
bbs="$work/bbs"

if [ ! -d "$bbs" ]; then
  python3 "$here/make_bbs.py" "$bbs" --areas 500 --entries 2000 --log-lines 200000 \
    --transfers 50000
fi
# shellcheck disable=SC1091
source "$bbs/env.sh"
export TLY_DRIVE_C
cd "$bbs"

echo "catalogues: $(ls files/*/files.bbs | wc -l), $(cat files/*/files.bbs | wc -l) lines," \
  "$(du -shc files/*/files.bbs | tail -1 | cut -f1)"

hyperfine --warmup 2 --runs 10 \
  -n 'cat every catalogue' \
  'cat files/*/files.bbs > /dev/null' \
  -n 'wc -l every catalogue' \
  'wc -l files/*/files.bbs > /dev/null' \
  -n "$(basename "$program") -b" \
  "'$program' -b > /dev/null; test \$? -eq 1"  # a run that wrote its lists returns 1
