#!/usr/bin/env bash
# Fills an update server's document root with the sample update: qd.zip
# holding the database file qd.upd of SIZE bytes (default 430,000, the size
# the download's gauge counts against), and newupd.dat, the sample update list
# in Windows-1251 with CR LF line ends, whose first line is the update's
# identifier. The database's bytes are also kept as qd.upd.source, for
# comparing with what the program installs. The demo, the Xvfb and Wine tests
# and the road benchmark all serve this one site.
# Usage: make_sample_server.sh WWW [SIZE]
set -euo pipefail
www="$1" size="${2:-430000}"
data="$(cd "$(dirname "$0")" && pwd)/demo_data"
mkdir -p "$www"
python3 - "$www" "$size" <<'PY'
import os, random, sys, zipfile
www, size = sys.argv[1], int(sys.argv[2])
# Bytes that do not compress, so that the package is as large as its database
# and the gauge runs to 100%; line ends, a zero byte and the DOS end-of-file
# byte at the end make any text-mode copy show.
tail = b"\r\n\x00\x1a end of the database\n"
body = random.Random(1042).randbytes(max(size - len(tail), 0)) + tail[-size:] if size else b""
with open(os.path.join(www, "qd.upd.source"), "wb") as f:
    f.write(body)
with zipfile.ZipFile(os.path.join(www, "qd.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("qd.upd", body)
PY
sed 's/$/\r/' "$data/newupd.txt" | iconv -f UTF-8 -t CP1251 >"$www/newupd.dat"
