#!/usr/bin/env bash
# Starts a real server or proxy from Debian's packages for one test, on
# 127.0.0.1 and a free port, with its configuration written into DIR, and
# prints the port once it accepts connections. stop.sh DIR stops it.
#
#   start.sh nginx DIR        web server over DIR/www (see nginx.conf.in)
#   start.sh nginx-tls DIR CERT KEY [PROTOCOLS [CIPHERS]]
#                             the same over TLS (see nginx-tls.conf.in), by
#                             default TLSv1.2 and TLSv1.3; the plain HTTP port
#                             of the same server goes to DIR/plain_port
#   start.sh http10 DIR       Python's http.server: HTTP/1.0, closes after each body
#   start.sh tls-silent DIR   accepts and never answers (see tls_peers.py)
#   start.sh tls-relay DIR TARGET_PORT   a CONNECT-style tunnel to TARGET_PORT
#   start.sh tls-cut DIR CERT KEY HOW    TLS peer that ends a body early
#   start.sh tls-corrupt DIR CERT KEY    TLS peer whose second record is damaged
#   start.sh squid DIR USER PASS       squid with Basic authentication (basic_ncsa_auth)
#   start.sh tinyproxy DIR USER PASS   tinyproxy with BasicAuth
#   start.sh squid-auth DIR            squid with the auth_param lines of
#                             DIR/auth.conf, in the environment of DIR/env
#                             (KRB5_CONFIG, KRB5_KTNAME) when it exists
#   start.sh kdc DIR REALM USER PASS SERVICE
#                             MIT Kerberos KDC for REALM with the principals
#                             USER (password PASS) and SERVICE (its key in
#                             DIR/service.keytab); clients use DIR/krb5.conf
#   start.sh auth-proxy DIR MODE USER PASS
#                             scripted proxy that checks the credentials
#                             itself (see auth_proxy.py)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
kind="$1"
dir="$(mkdir -p "$2" && cd "$2" && pwd)"
mkdir -p "$dir/www"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_listening() {
  local port="$1" pidfile="$2"
  for _ in $(seq 1 200); do
    if python3 -c "import socket,sys; s=socket.socket(); s.settimeout(0.2); sys.exit(s.connect_ex(('127.0.0.1', $port)))" 2>/dev/null; then
      return 0
    fi
    if [[ -s "$pidfile" ]] && ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then
      break
    fi
    sleep 0.05
  done
  echo "start.sh: $kind did not start on port $port; its logs:" >&2
  tail -n 20 "$dir"/*.log >&2 || true
  return 1
}

port="$(free_port)"
case "$kind" in
  nginx)
    sed -e "s|@DIR@|$dir|g" -e "s|@PORT@|$port|g" "$here/nginx.conf.in" >"$dir/nginx.conf"
    : >"$dir/error.log"
    nginx -c "$dir/nginx.conf" -p "$dir" -g "pid $dir/server.pid;"
    ;;
  nginx-tls)
    plain_port="$(free_port)"
    while [[ "$plain_port" == "$port" ]]; do plain_port="$(free_port)"; done
    sed -e "s|@DIR@|$dir|g" -e "s|@PORT@|$port|g" -e "s|@PLAINPORT@|$plain_port|g" \
      -e "s|@CERT@|$3|g" -e "s|@KEY@|$4|g" -e "s|@PROTOCOLS@|${5:-TLSv1.2 TLSv1.3}|g" \
      -e "s|@CIPHERS@|${6:-HIGH:!aNULL:!MD5}|g" "$here/nginx-tls.conf.in" >"$dir/nginx.conf"
    : >"$dir/error.log"
    echo "$plain_port" >"$dir/plain_port"
    nginx -c "$dir/nginx.conf" -p "$dir" -g "pid $dir/server.pid;"
    ;;
  tls-silent | tls-relay | tls-cut | tls-corrupt)
    (cd "$dir" && exec python3 "$here/tls_peers.py" "${kind#tls-}" "$port" "${@:3}" \
      >"$dir/tls_peers.log" 2>&1) &
    echo $! >"$dir/server.pid"
    ;;
  http10)
    (cd "$dir/www" && exec python3 -m http.server --bind 127.0.0.1 "$port" \
      >"$dir/http10.log" 2>&1) &
    echo $! >"$dir/server.pid"
    ;;
  squid)
    user="$3" pass="$4"
    htpasswd -bcm "$dir/passwd" "$user" "$pass" >/dev/null 2>&1
    sed -e "s|@DIR@|$dir|g" -e "s|@PORT@|$port|g" "$here/squid.conf.in" >"$dir/squid.conf"
    chown -R proxy "$dir" 2>/dev/null || true
    chmod 755 "$dir"
    (exec squid -N -f "$dir/squid.conf" >"$dir/squid-stdout.log" 2>&1) &
    echo $! >"$dir/server.pid"
    ;;
  squid-auth)
    sed -e "s|@DIR@|$dir|g" -e "s|@PORT@|$port|g" "$here/squid-auth.conf.in" >"$dir/squid.conf"
    chown -R proxy "$dir" 2>/dev/null || true
    chmod 755 "$dir"
    (
      if [[ -f "$dir/env" ]]; then set -a && source "$dir/env" && set +a; fi
      exec squid -N -f "$dir/squid.conf" >"$dir/squid-stdout.log" 2>&1
    ) &
    echo $! >"$dir/server.pid"
    ;;
  kdc)
    realm="$3" user="$4" pass="$5" service="$6"
    sed -e "s|@DIR@|$dir|g" -e "s|@PORT@|$port|g" -e "s|@REALM@|$realm|g" \
      "$here/krb5.conf.in" >"$dir/krb5.conf"
    sed -e "s|@DIR@|$dir|g" -e "s|@PORT@|$port|g" -e "s|@REALM@|$realm|g" \
      "$here/kdc.conf.in" >"$dir/kdc.conf"
    : >"$dir/kadm5.acl"
    export KRB5_CONFIG="$dir/krb5.conf" KRB5_KDC_PROFILE="$dir/kdc.conf"
    kdb5_util create -s -r "$realm" -P "qd-master-$port" >"$dir/kdb5_util.log" 2>&1
    {
      kadmin.local -r "$realm" -q "addprinc -pw $pass $user@$realm"
      kadmin.local -r "$realm" -q "addprinc -randkey $service@$realm"
      kadmin.local -r "$realm" -q "ktadd -k $dir/service.keytab $service@$realm"
    } >"$dir/kadmin.log" 2>&1
    # squid's helpers run as another user and must read the test's key.
    chmod 644 "$dir/service.keytab"
    (cd "$dir" && exec krb5kdc -n -r "$realm" >"$dir/krb5kdc.log" 2>&1) &
    echo $! >"$dir/server.pid"
    ;;
  auth-proxy)
    (cd "$dir" && exec python3 "$here/auth_proxy.py" "$port" "${@:3}" >"$dir/auth_proxy.log" 2>&1) &
    echo $! >"$dir/server.pid"
    ;;
  tinyproxy)
    user="$3" pass="$4"
    sed -e "s|@DIR@|$dir|g" -e "s|@PORT@|$port|g" -e "s|@USER@|$user|g" -e "s|@PASS@|$pass|g" \
      "$here/tinyproxy.conf.in" >"$dir/tinyproxy.conf"
    : >"$dir/tinyproxy.log"
    chown nobody "$dir" "$dir/tinyproxy.log" 2>/dev/null || true
    (exec tinyproxy -d -c "$dir/tinyproxy.conf" >"$dir/tinyproxy-stdout.log" 2>&1) &
    echo $! >"$dir/server.pid"
    ;;
  *)
    echo "start.sh: unknown kind $kind" >&2
    exit 2
    ;;
esac
wait_listening "$port" "$dir/server.pid"
echo "$port" >"$dir/port"
echo "$port"
