#!/usr/bin/env bash
# Runs one row of cases.txt: the Windows program under Wine with QD_UI=headless
# in a fresh working folder, then compares its records and the prefix's state
# with the row's EXPECT file.
# Usage: wine_case.sh NAME ARCH CASES PREFIX WORKROOT EXE [ADD_ROOT_CERT.EXE]
# (the helper that puts a CA into the prefix's root store, for the TLS sites)
#
# EXPECT lines: a record that must appear (in the file's order, other records
# may come between); "@exit N" the exit code; "@installed" the system folder's
# qdztempl.dll holds the site's qd.upd; "@not-installed" there is none;
# "@registry NAME VALUE" the product's key holds the value (REG_SZ);
# "@no-registry NAME" it has no such value; "@proxied" the proxy's log shows
# both requests passed with the user's credentials; "@tunneled" the proxy
# only tunneled to the site, with the credentials. "#" starts a comment line.
set -euo pipefail
name="$1" arch="$2" cases="$3" prefix="$4" workroot="$5" exe="$6" add_root="${7:-}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine_env.sh"

row="$(awk -F'|' -v n="$name" '!/^#/ { k=$1; gsub(/^[ \t]+|[ \t]+$/, "", k); if (k == n) print }' "$cases")"
if [[ -z "$row" ]]; then
  echo "no case $name in $cases" >&2
  exit 1
fi
field() {
  awk -F'|' -v i="$1" '{ v=$i; gsub(/^[ \t]+|[ \t]+$/, "", v); print v }' <<<"$row"
}
server="$(field 3)" script="$(field 4)" expect="$here/expect/$(field 5)"
case " $(field 2) " in
  *" $arch "*) ;;
  *)
    echo "case $name: the row names no architecture '$arch'" >&2
    exit 1
    ;;
esac
qd_wine_require_exe "$exe"

work="$workroot/${name}_$arch"
rm -rf "$work"
mkdir -p "$work/run/cwd"
work="$(cd "$work" && pwd)"
qd_wine_headless_case "$prefix"

# A test CA put into the prefix's root store leaves it when the case ends,
# also when it fails, so that no later case trusts it.
trusted_ca=""
wine_case_end() {
  [[ -n "$trusted_ca" ]] && qd_wine "$add_root" --remove "$(qd_wine_path "$trusted_ca")" || true
  qd_wine_headless_end
}
trap wine_case_end EXIT

# The stored form of a credential in proxy.def, which the program's
# unscrambling turns back into the plain text: each byte XOR the key's byte,
# plus 40 (no plain byte may be zero).
scrambled() {
  python3 -c '
import sys
key = b"VelkorMandrithex"
plain = sys.argv[1].encode()
sys.stdout.buffer.write(bytes(((c ^ key[i % 16]) + 40) % 256 for i, c in enumerate(plain)))
' "$1"
}

# The update site on nginx over TLS, its certificate for 127.0.0.1 from a
# fresh test CA (RSA, which Wine's chain engine can check).
tls_site() {
  qd_wine_require_exe "$add_root"
  mkdir -p "$work/site/www"
  bash "$here/../../scripts/make_sample_server.sh" "$work/site/www"
  bash "$here/../support/tls/make_certs.sh" "$work/certs" rsa
  qd_wine_servers+=("$work/site")
  port="$(bash "$here/../support/servers/start.sh" nginx-tls "$work/site" \
    "$work/certs/server.pem" "$work/certs/server.key")"
  url="https://127.0.0.1:$port"
}

# Puts the test CA into the prefix's root store until the case ends.
trust_test_ca() {
  qd_wine "$add_root" "$(qd_wine_path "$work/certs/ca.pem")"
  trusted_ca="$work/certs/ca.pem"
}

url=""
case "$server" in
  none) ;;
  site | empty)
    mkdir -p "$work/site/www"
    [[ "$server" == site ]] && bash "$here/../../scripts/make_sample_server.sh" "$work/site/www"
    qd_wine_servers+=("$work/site")
    port="$(bash "$here/../support/servers/start.sh" http10 "$work/site")"
    url="http://127.0.0.1:$port"
    ;;
  site-tls | site-tls-untrusted)
    # The site on nginx over TLS with a certificate of the test CA, which the
    # prefix's root store holds for site-tls and lacks for
    # site-tls-untrusted.
    tls_site
    [[ "$server" == site-tls ]] && trust_test_ca
    ;;
  proxy | proxy-refused | proxy-tls)
    # The site behind squid, which asks for Basic authentication; proxy.def
    # in the parent of the working folder names it, the user name plain and
    # the password scrambled ("$" form), or, for proxy-refused, a wrong plain
    # password. For proxy-tls the site is the TLS one, reached through the
    # proxy's CONNECT tunnel, with the test CA trusted.
    if [[ "$server" == proxy-tls ]]; then
      tls_site
      trust_test_ca
    else
      mkdir -p "$work/site/www"
      bash "$here/../../scripts/make_sample_server.sh" "$work/site/www"
      qd_wine_servers+=("$work/site")
      port="$(bash "$here/../support/servers/start.sh" http10 "$work/site")"
      url="http://127.0.0.1:$port"
    fi
    qd_wine_servers+=("$work/proxy")
    proxy_port="$(bash "$here/../support/servers/start.sh" squid "$work/proxy" updater s3cret)"
    password='wrong'
    [[ "$server" != proxy-refused ]] && password="\$$(scrambled s3cret)"
    printf '1\r\n1\r\n127.0.0.1\r\n%s\r\nupdater\r\n%s\r\n' "$proxy_port" "$password" \
      >"$work/run/proxy.def"
    ;;
  *)
    echo "case $name: unknown server '$server'" >&2
    exit 1
    ;;
esac

qd_wine_sample_list
qd_wine_clean_install "$arch"

status=0
(
  cd "$work/run/cwd"
  QD_UI=headless QD_UI_SCRIPT="$script" QD_UPDATE_URL="$url" \
    LANG="$QD_WINE_LANG" LC_ALL= LC_CTYPE= timeout 120 "$QD_WINE_LOADER" "$exe" >"$work/stdout.txt" 2>"$work/stderr.txt"
) || status=$?
echo "case ${name}_$arch: program exited with $status; records in $work/stdout.txt"

failures=0
fail() {
  echo "case $name: $*" >&2
  failures=$((failures + 1))
}
# Records in order: each expected one is looked for after the previous match.
mapfile -t records < <(tr -d '\r' <"$work/stdout.txt")
at=0
while IFS= read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  if [[ "$line" == @* ]]; then
    read -r check a b <<<"${line#@}"
    case "$check" in
      exit) [[ "$status" == "$a" ]] || fail "exit code $status, expected $a" ;;
      installed)
        installed="$(qd_wine_system_dir "$arch")/qdztempl.dll"
        cmp -s "$installed" "$work/site/www/qd.upd.source" ||
          fail "$installed does not hold the package's qd.upd"
        ;;
      not-installed)
        [[ ! -e "$(qd_wine_system_dir "$arch")/qdztempl.dll" ]] || fail "qdztempl.dll was installed"
        ;;
      registry | no-registry)
        value="$(qd_wine_reg_value "$a" "$arch")"
        if [[ "$check" == registry ]]; then
          [[ "$value" == "$b" ]] || fail "registry value $a is '$value', expected '$b'"
        else
          [[ -z "$value" ]] || fail "registry value $a is '$value', expected none"
        fi
        ;;
      proxied)
        # Both requests went through the proxy, which let them in only with
        # the credentials.
        for resource in qd.zip newupd.dat; do
          grep -Eq "/200 [0-9]+ GET http://127\.0\.0\.1:[0-9]+/$resource updater " \
            "$work/proxy/access.log" 2>/dev/null || fail "the proxy did not pass $resource"
        done
        ;;
      tunneled)
        # The proxy opened one tunnel to the site with the user's
        # credentials and saw no request of its own: both went inside it.
        grep -Eq "TCP_TUNNEL/200 [0-9]+ CONNECT 127\.0\.0\.1:$port updater " \
          "$work/proxy/access.log" 2>/dev/null || fail "the proxy opened no tunnel to the site"
        if grep -Eq " (GET|POST|HEAD) " "$work/proxy/access.log" 2>/dev/null; then
          fail "the proxy saw a request outside the tunnel"
        fi
        ;;
      *) fail "unknown check @$check" ;;
    esac
    continue
  fi
  found=0
  from=$at
  while ((at < ${#records[@]})); do
    if [[ "${records[at]}" == "$line" ]]; then
      found=1
      at=$((at + 1))
      break
    fi
    at=$((at + 1))
  done
  if ((!found)); then
    fail "record missing (or out of order): $line"
    at=$from
  fi
done <"$expect"

if ((failures)); then
  echo "--- standard output" >&2
  cat "$work/stdout.txt" >&2
  echo "--- standard error" >&2
  cat "$work/stderr.txt" >&2
  exit 1
fi
echo "case $name: passed"
