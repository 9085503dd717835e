#!/usr/bin/env bash
# Times catalogue maintenance over every catalogue (-i) of a large BBS against
# its floor: copying every catalogue twice with cp (the new catalogue and the
# backup are the two copies -i has to write).
#
#   bench/bench_update.sh [PROGRAM] [WORKDIR]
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

hyperfine --warmup 1 --runs 5 \
  --prepare 'rm -f files/*/copy1 files/*/copy2' \
  -n 'cp every catalogue twice' \
  'for f in files/*/files.bbs; do d=${f%/*}; cp "$f" "$d/copy1"; cp "$f" "$d/copy2"; done' \
  -n "$(basename "$program") -i" \
  "'$program' -i; test \$? -eq 1"  # a run that rewrote every catalogue returns 1
rm -f files/*/copy1 files/*/copy2
