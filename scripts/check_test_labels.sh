#!/usr/bin/env bash
# Lists the tests of a build folder that carry none of the labels (unit,
# interop, xvfb, wine, fuzz, bench) and fails when there is one. The
# placeholders of test executables not built yet (NAME_NOT_BUILT) are left
# out: they fail on their own when run.
# Usage: check_test_labels.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: check_test_labels.sh BUILD_DIR}"
listing="$(ctest --test-dir "$build" -N -LE '^(unit|interop|xvfb|wine|fuzz|bench)$' 2>/dev/null)"
unlabelled="$(sed -n 's/^ *Test *#[0-9]*: \([^ ]*\).*/\1/p' <<<"$listing" | grep -v '_NOT_BUILT$' || true)"
if [ -n "$unlabelled" ]; then
  echo "tests without a label:"
  echo "$unlabelled"
  exit 1
fi
echo "every test has a label"
