#!/usr/bin/env bash
# Builds the delta decoder's fuzz target with clang (ASan, UBSan, libFuzzer)
# in the fuzz build folder (build_fuzz.sh) and runs it on one core for $1
# seconds (default 60), seeded with deltas that xdelta3 writes (when it is
# installed) and the corpus grown before. A seed is the source's length in two
# bytes, the source, then the delta.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
dir="${QD_FUZZ_DIR:-build-fuzz}"
bash scripts/build_fuzz.sh vcdiff_fuzz
corpus="$dir/corpus/vcdiff_fuzz"
mkdir -p "$corpus"
if command -v xdelta3 >/dev/null; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  seed() {  # NAME XDELTA3-OPTIONS: a seed from $work/old and $work/new
    local name="$1"
    shift
    xdelta3 -f -e -S none -A "$@" -s "$work/old" "$work/new" "$work/delta"
    local n
    n=$(stat -c %s "$work/old")
    { printf "\\x$(printf %02x $((n >> 8)))\\x$(printf %02x $((n & 255)))"
      cat "$work/old" "$work/delta"; } >"$corpus/seed_$name"
  }
  seq 1 400 | tr '\n' ';' >"$work/old"
  { seq 1 150; echo changed; seq 160 420; } | tr '\n' ';' >"$work/new"
  seed text
  seed small_windows -W 16384
  head -c 3000 /dev/zero | tr '\0' 'a' >"$work/new"
  seed run
  : >"$work/old"
  seq 1 300 >"$work/new"
  seed no_source
  : >"$work/new"
  seed empty
fi
bash scripts/run_fuzz.sh "$seconds" 65536 vcdiff_fuzz
