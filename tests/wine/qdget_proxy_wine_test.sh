#!/usr/bin/env bash
# qdget.exe under Wine answering proxies that refuse the pre-emptive Basic
# line, with the credentials given on the command line (as proxy.def gives
# them to the program): the scripted proxy that checks NTLMv2 and SHA-256
# Digest against the password (a right and a wrong password each), and squid
# with negotiate_kerberos_auth against a KDC made here. The NTLM and Digest
# messages are the program's own, over CNG's hashes; Negotiate goes through
# Wine's SSPI and its Kerberos.
# Usage: qdget_proxy_wine_test.sh ARCH QDGET.EXE PREFIX WORKDIR
set -euo pipefail
arch="$1" exe="$2" prefix="$3" work="$4"
here="$(cd "$(dirname "$0")" && pwd)"
servers="$here/../support/servers"
source "$here/wine_env.sh"
qd_wine_require_exe "$exe"
qd_wine_setup_env "$prefix"
qd_wine_lock
rm -rf "$work"
mkdir -p "$work"
stop_all() {
  qd_wine_end
  for d in "$work"/*/; do bash "$servers/stop.sh" "$d"; done
}
trap stop_all EXIT
unset DISPLAY
failures=0

# run NAME PROXYPORT CREDENTIALS EXPECTED_EXIT: qdget.exe -v for one URL.
run() {
  local name="$1" port="$2" credentials="$3" expected="$4" status=0
  qd_wine "$exe" -v -x "127.0.0.1:$port" -U "$credentials" http://origin.test/a \
    >"$work/$name.out" 2>"$work/$name.err" || status=$?
  tr -d '\r' <"$work/$name.err" >"$work/$name.txt"
  if ((status != expected)); then
    echo "$arch $name: exit $status, expected $expected" >&2
    cat "$work/$name.txt" >&2
    failures=$((failures + 1))
    return 1
  fi
}

for mode in ntlm digest-sha256; do
  port=$(bash "$servers/start.sh" auth-proxy "$work/$mode" "$mode" updater 'pa ss')
  scheme=NTLM
  [[ "$mode" == ntlm ]] || scheme=Digest
  if run "$mode-right" "$port" 'updater:pa ss' 0; then
    grep -q "\"Proxy sign-in: $scheme\"" "$work/$mode-right.txt" ||
      { echo "$arch $mode: no sign-in line" >&2; failures=$((failures + 1)); }
  fi
  run "$mode-wrong" "$port" 'updater:pa sS' 1 || true
  ok=$(grep -c "$scheme ok updater\|$scheme ok \\\\updater" "$work/$mode/requests.log" || true)
  refused=$(grep -c "$scheme refused" "$work/$mode/requests.log" || true)
  if [[ "$ok" != 1 || "$refused" != 1 ]]; then
    echo "$arch $mode: proxy log differs:" >&2
    cat "$work/$mode/requests.log" >&2
    failures=$((failures + 1))
  fi
  echo "$arch $mode: right password signed in, wrong password refused"
done

# Negotiate through Wine's SSPI against squid with negotiate_kerberos_auth
# and a KDC made here: with a password (Wine's Kerberos takes the realm as
# the domain, "REALM\user"), and with a ticket that kinit put into the cache.
if [[ -x /usr/sbin/krb5kdc && -x /usr/sbin/kadmin.local &&
  -x /usr/lib/squid/negotiate_kerberos_auth ]]; then
  bash "$servers/start.sh" kdc "$work/kdc" QD.TEST updater kerberos-pw HTTP/127.0.0.1 >/dev/null
  origin=$(bash "$servers/start.sh" nginx "$work/origin")
  printf 'hello through the proxy\n' >"$work/origin/www/small.txt"
  mkdir -p "$work/squid"
  printf 'auth_param negotiate program /usr/lib/squid/negotiate_kerberos_auth -s HTTP/127.0.0.1@QD.TEST\nauth_param negotiate children 2\nauth_param negotiate keep_alive on\n' \
    >"$work/squid/auth.conf"
  printf 'KRB5_CONFIG=%s\nKRB5_KTNAME=FILE:%s\nKRB5RCACHETYPE=none\n' "$work/kdc/krb5.conf" \
    "$work/kdc/service.keytab" >"$work/squid/env"
  port=$(bash "$servers/start.sh" squid-auth "$work/squid")
  export KRB5_CONFIG="$work/kdc/krb5.conf" KRB5CCNAME="FILE:$work/ccache"
  for row in password ticket; do
    args=(-v -x "127.0.0.1:$port")
    if [[ "$row" == password ]]; then
      args+=(-U 'QD.TEST\updater:kerberos-pw')
    else
      echo kerberos-pw | kinit updater@QD.TEST >/dev/null
    fi
    status=0
    qd_wine "$exe" "${args[@]}" "http://127.0.0.1:$origin/small.txt" \
      >"$work/negotiate-$row.out" 2>"$work/negotiate-$row.err" || status=$?
    tr -d '\r' <"$work/negotiate-$row.err" >"$work/negotiate-$row.txt"
    if ((status == 0)) && grep -q '"Proxy sign-in: Negotiate"' "$work/negotiate-$row.txt"; then
      echo "$arch negotiate ($row): Wine's SSPI signed in with Kerberos"
    else
      echo "$arch negotiate ($row): exit $status" >&2
      grep -E 'sign-in|^(done|fail) ' "$work/negotiate-$row.txt" >&2
      failures=$((failures + 1))
    fi
  done
fi
exit $((failures > 0))
