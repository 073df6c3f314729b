#!/usr/bin/env bash
# Changes one bit of the byte in the middle of FILE, in place: the damage a
# signed update must be refused for.
# Usage: flip_byte.sh FILE
set -euo pipefail
python3 - "$1" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
if not data:
    sys.exit("flip_byte: %s is empty" % path)
data[len(data) // 2] ^= 1
open(path, "wb").write(bytes(data))
PY
