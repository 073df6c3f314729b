#!/usr/bin/env bash
# Builds the fuzz targets named as arguments in the one fuzz build folder
# (preset fuzz: clang with ASan, UBSan and libFuzzer; build-fuzz, or
# $QD_FUZZ_DIR). fuzz_http.sh, fuzz_signed.sh and fuzz_zip.sh call it.
# Usage: build_fuzz.sh TARGET...
set -euo pipefail
cd "$(dirname "$0")/.."
QD_PRESET=fuzz QD_BUILD_DIR="${QD_FUZZ_DIR:-build-fuzz}" bash scripts/build.sh "$@"
