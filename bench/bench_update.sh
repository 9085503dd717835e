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
# shellcheck source=lib.sh
source "$here/lib.sh"
bench_setup "${1:-}" "${2:-}"

hyperfine --warmup 1 --runs 5 \
  --prepare 'rm -f files/*/copy1 files/*/copy2' \
  -n 'cp every catalogue twice' \
  'for f in files/*/files.bbs; do d=${f%/*}; cp "$f" "$d/copy1"; cp "$f" "$d/copy2"; done' \
  -n "$(basename "$program") -i" \
  "'$program' -i; test \$? -eq 1"  # a run that rewrote every catalogue returns 1
rm -f files/*/copy1 files/*/copy2
