#!/usr/bin/env bash
# qdget.exe under Wine with DLLs planted beside it under the names of the
# system DLLs it loads at run time (WS2_32.DLL, bcrypt.dll, secur32.dll,
# crypt32.dll): each is a DLL that says so on standard error and refuses to
# load. A program that loads system DLLs from the system folder only never
# meets them: a body over plain HTTP and one over https (trusting the test
# CA through --cacert) still arrive byte for byte. Without the socket library
# every URL fails with a result line of its own.
# Usage: planted_dll_wine_test.sh ARCH QDGET.EXE PLANTED.DLL PREFIX WORKDIR
set -euo pipefail
arch="$1" exe="$2" planted="$3" prefix="$4" work="$5"
here="$(cd "$(dirname "$0")" && pwd)"
servers="$here/../support/servers"
source "$here/wine_env.sh"
qd_wine_require_exe "$exe"
qd_wine_require_exe "$planted"
qd_wine_setup_env "$prefix"
# Wine prefers its own builtin DLLs to files of the same name; the planted
# ones are preferred here, as Windows would take any of them that it looks at.
base_overrides="$WINEDLLOVERRIDES"
export WINEDLLOVERRIDES="$base_overrides;ws2_32,bcrypt,secur32,crypt32=n,b"
qd_wine_lock
rm -rf "$work"
mkdir -p "$work/bin"
trap 'qd_wine_end; bash "$servers/stop.sh" "$work/server"' EXIT
cp "$exe" "$work/bin/qdget.exe"
for name in WS2_32.DLL bcrypt.dll secur32.dll crypt32.dll; do
  cp "$planted" "$work/bin/$name"
done
certs="$work/certs"
bash "$here/../support/tls/make_certs.sh" "$certs" rsa
tls_port=$(bash "$servers/start.sh" nginx-tls "$work/server" "$certs/server.pem" \
  "$certs/server.key")
plain_port=$(cat "$work/server/plain_port")
head -c 100000 /dev/urandom >"$work/server/www/big.bin"
plain="http://127.0.0.1:$plain_port/big.bin"
secure="https://127.0.0.1:$tls_port/big.bin"
unset DISPLAY
status=0
(cd "$work/bin" && qd_wine ./qdget.exe --cacert "$(qd_wine_path "$certs/ca.pem")" "$plain" \
  "$secure") >"$work/out" 2>"$work/err" || status=$?
expected_err="done \"$plain\" 100000
done \"$secure\" 100000"
actual_err=$(grep -E '^(done|fail) ' "$work/err" | tr -d '\r' || true)
if ((status != 0)) || [[ "$actual_err" != "$expected_err" ]] ||
  grep -q 'planted DLL loaded' "$work/err"; then
  echo "qdget.exe ($arch) beside planted DLLs: exit status $status; standard error:" >&2
  cat "$work/err" >&2
  exit 1
fi
cat "$work/server/www/big.bin" "$work/server/www/big.bin" >"$work/expected"
cmp "$work/expected" "$work/out"

# Without the socket library (disabled for this run) no URL can be fetched:
# each fails with the loader's class and message, and the program ends
# normally.
status=0
(cd "$work/bin" && WINEDLLOVERRIDES="$base_overrides;ws2_32=d" qd_wine ./qdget.exe "$plain" \
  "$secure") >"$work/out" 2>"$work/err" || status=$?
mapfile -t got < <(grep -E '^(done|fail) ' "$work/err" | tr -d '\r' || true)
stub='ENetWS2StubError 0 "Error on loading Winsock2 library \(WS2_32\.DLL\)[^"]*"'
if ((status != 1)) || ((${#got[@]} != 2)) || [[ ! "${got[0]}" =~ ^fail\ \"$plain\"\ $stub$ ]] ||
  [[ ! "${got[1]}" =~ ^fail\ \"$secure\"\ $stub$ ]]; then
  echo "qdget.exe ($arch) without WS2_32: exit status $status; standard error:" >&2
  cat "$work/err" >&2
  exit 1
fi
echo "qdget.exe ($arch) beside planted DLLs: both bodies arrived, no planted DLL loaded;" \
  "without WS2_32 both URLs failed"
