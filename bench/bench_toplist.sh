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
# shellcheck source=lib.sh
source "$here/lib.sh"
bench_setup "${1:-}" "${2:-}"

hyperfine --warmup 2 --runs 10 \
  -n 'cat every catalogue' \
  'cat files/*/files.bbs > /dev/null' \
  -n 'wc -l every catalogue' \
  'wc -l files/*/files.bbs > /dev/null' \
  -n "$(basename "$program") -b" \
  "'$program' -b > /dev/null; test \$? -eq 1"  # a run that wrote its lists returns 1
