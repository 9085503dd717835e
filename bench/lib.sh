# Shared by the benchmark scripts: the program under test and the generated
# BBS (500 areas of 2,000 entries), made once per work directory.
#
#   source "$here/lib.sh"; bench_setup "${1:-}" "${2:-}"
#
# Sets `program` (default build/tly32) and `bbs`, exports TLY_DRIVE_C and
# changes into the BBS.
bench_setup() {
  program=$(realpath "${1:-$here/../build/tly32}")
  local work=${2:-$(mktemp -d)}
  bbs="$work/bbs"
  [ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
  command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install -y hyperfine)" >&2; exit 1; }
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
}
