#!/usr/bin/env bash
# qdget.exe under Wine against nginx with TLS on 127.0.0.1: with the test CA
# in the prefix's root store (put there by add_root_cert.exe, taken out again
# at the end) a counted and a chunked body arrive byte for byte over one
# connection, and a body by host name; a certificate for another host name,
# one from a CA that the prefix does not trust (which Wine's own SSL policy
# would let pass), an expired one and a server that speaks only TLS 1.0 and
# 1.1 are refused with ENetTLSError naming the cause, as are a server that
# never answers the handshake (within qdget's -t limit); a body cut by a
# reset is a failure, not a result. With --cacert the
# bundle alone is trusted: the test CA's bundle reaches the server, the other
# CA's bundle does not, although the test CA is in the root store; a bundle
# of both reaches both servers.
# Usage: qdget_tls_wine_test.sh ARCH QDGET.EXE ADD_ROOT_CERT.EXE PREFIX WORKDIR
set -euo pipefail
arch="$1" exe="$2" add_root="$3" prefix="$4" work="$5"
here="$(cd "$(dirname "$0")" && pwd)"
servers="$here/../support/servers"
source "$here/wine_env.sh"
qd_wine_require_exe "$exe"
qd_wine_require_exe "$add_root"
qd_wine_setup_env "$prefix"
qd_wine_lock
rm -rf "$work"
mkdir -p "$work"
certs="$work/certs"
kinds=(server wronghost untrusted expired old silent cut corrupt)
added=""
cleanup() {
  [[ -n "$added" ]] && qd_wine "$add_root" --remove "$(qd_wine_path "$certs/ca.pem")" || true
  qd_wine_end
  for kind in "${kinds[@]}"; do bash "$servers/stop.sh" "$work/$kind"; done
}
trap cleanup EXIT
bash "$here/../support/tls/make_certs.sh" "$certs" rsa
declare -A port
for kind in server wronghost untrusted expired old; do
  cert="$kind"
  extra=()
  if [[ "$kind" == old ]]; then
    cert=server
    extra=("TLSv1 TLSv1.1" "DEFAULT:@SECLEVEL=0")
  fi
  port[$kind]=$(bash "$servers/start.sh" nginx-tls "$work/$kind" "$certs/$cert.pem" \
    "$certs/$cert.key" "${extra[@]}")
  printf 'hello over TLS\n' >"$work/$kind/www/small.txt"
done
# A peer that accepts and never answers, one that resets the connection in
# the middle of a body, and one that damages its second record.
port[silent]=$(bash "$servers/start.sh" tls-silent "$work/silent")
port[cut]=$(bash "$servers/start.sh" tls-cut "$work/cut" "$certs/server.pem" "$certs/server.key" \
  reset)
port[corrupt]=$(bash "$servers/start.sh" tls-corrupt "$work/corrupt" "$certs/server.pem" \
  "$certs/server.key")
www="$work/server/www"
# Random bytes without "<": the include filter that chunks /chunked/ holds a
# "<" back as the possible start of a directive, and one at the very end is
# lost.
python3 -c 'import os, sys; sys.stdout.buffer.write(os.urandom(300000).replace(b"<", b">"))' \
  >"$www/big.bin"
unset DISPLAY

# Runs qdget.exe with the arguments; its output goes to $work/out, its result
# lines (without Wine's own lines) to $work/results, its exit status to $status.
fetch() {
  status=0
  qd_wine "$exe" "$@" >"$work/out" 2>"$work/err" || status=$?
  grep -E '^(done|fail) ' "$work/err" | tr -d '\r' >"$work/results" || true
}

# Compares the result lines with the expected ones, each a regular expression
# for a whole line.
expect_results() {
  local -a got want
  mapfile -t got <"$work/results"
  want=("$@")
  local ok=1 i
  ((${#got[@]} == ${#want[@]})) || ok=0
  for ((i = 0; ok && i < ${#want[@]}; i++)); do
    [[ "${got[i]}" =~ ^${want[i]}$ ]] || ok=0
  done
  if ((!ok)); then
    echo "result lines differ; expected:" >&2
    printf '  %s\n' "${want[@]}" >&2
    echo "got:" >&2
    cat "$work/err" >&2
    exit 1
  fi
}

# Before the CA is added, the server's chain is refused like any other.
base="https://127.0.0.1:${port[server]}"
fetch "$base/small.txt"
expect_results "fail \"$base/small.txt\" ENetTLSError 0 \"TLS: untrusted certificate chain.*\""

qd_wine "$add_root" "$(qd_wine_path "$certs/ca.pem")"
added=yes

by_name="https://localhost:${port[server]}"
wrong="https://127.0.0.1:${port[wronghost]}/small.txt"
untrusted="https://127.0.0.1:${port[untrusted]}/small.txt"
expired="https://127.0.0.1:${port[expired]}/small.txt"
old="https://127.0.0.1:${port[old]}/small.txt"
fetch "$base/big.bin" "$base/chunked/big.bin" "$by_name/small.txt" "$wrong" "$untrusted" \
  "$expired" "$old"
cat "$www/big.bin" "$www/big.bin" "$www/small.txt" >"$work/expected"
cmp "$work/expected" "$work/out"
expect_results \
  "done \"$base/big.bin\" 300000" \
  "done \"$base/chunked/big.bin\" 300000" \
  "done \"$by_name/small.txt\" 15" \
  "fail \"$wrong\" ENetTLSError 0 \"TLS: host name mismatch.*\"" \
  "fail \"$untrusted\" ENetTLSError 0 \"TLS: untrusted certificate chain.*\"" \
  "fail \"$expired\" ENetTLSError 0 \"TLS: certificate expired.*\"" \
  "fail \"$old\" ENetTLSError 0 \"TLS: protocol version too old.*\""
((status == 1)) || { echo "exit status $status, expected 1" >&2; exit 1; }
# The two bodies from 127.0.0.1 came over one TLS connection (the log's
# first field is nginx's connection number, the second its request count).
reused=$(awk '$4 == "\"GET" && ($5 == "/big.bin" || $5 == "/chunked/big.bin") { print $1 " " $2 }' \
  "$work/server/access.log" | tr '\n' ' ')
read -r -a seen <<<"$reused"
if ((${#seen[@]} != 4)) || [[ "${seen[0]}" != "${seen[2]}" || "${seen[1]} ${seen[3]}" != "1 2" ]]; then
  echo "the two bodies did not share one connection: $reused" >&2
  cat "$work/server/access.log" >&2
  exit 1
fi

silent="https://127.0.0.1:${port[silent]}/small.txt"
cut="https://127.0.0.1:${port[cut]}/big.bin"
corrupt="https://127.0.0.1:${port[corrupt]}/big.bin"
# Wine's sockets may report the reset as the end of the stream; either way
# the cut body is a failure. The damaged record is a failure of TLS.
fetch -t 1500 "$silent" "$cut" "$corrupt"
expect_results \
  "fail \"$silent\" ENetTLSError 0 \"TLS: handshake failed: no answer from the server within 1500 ms\"" \
  "fail \"$cut\" (ENetTLSError 0 \"TLS: connection failed: .*|ENetConnClosedGracefully 0 .*)\"" \
  "fail \"$corrupt\" ENetTLSError 0 \"TLS: connection failed: .*\""

fetch --cacert "$(qd_wine_path "$certs/ca.pem")" "$base/small.txt" "$untrusted"
expect_results "done \"$base/small.txt\" 15" \
  "fail \"$untrusted\" ENetTLSError 0 \"TLS: untrusted certificate chain.*\""
fetch --cacert "$(qd_wine_path "$certs/other-ca.pem")" "$base/small.txt" "$untrusted"
expect_results "fail \"$base/small.txt\" ENetTLSError 0 \"TLS: untrusted certificate chain.*\"" \
  "done \"$untrusted\" 15"
cat "$certs/other-ca.pem" "$certs/ca.pem" >"$certs/both.pem"
fetch --cacert "$(qd_wine_path "$certs/both.pem")" "$base/small.txt" "$untrusted"
expect_results "done \"$base/small.txt\" 15" "done \"$untrusted\" 15"
echo "qdget.exe ($arch) over TLS under Wine: bodies and refusals as expected"
