#!/usr/bin/env bash
# Makes the certificates of the Wine TLS tests in DIR with openssl, fresh each
# time (no private key is ever kept in the source tree). RSA keys throughout:
# Wine 8's certificate chain engine cannot check ECDSA signatures and would
# call every such chain invalid.
#   ca.pem              the test root CA, added to the prefix's root store
#   server.pem/.key     for 127.0.0.1 and localhost, signed by the test CA
#   expired.pem/.key    the same names, signed by the test CA, valid only in 2020
#   wronghost.pem/.key  for wrong.invalid only, signed by the test CA
#   other-ca.pem        a second root CA that the prefix never trusts
#   untrusted.pem/.key  for 127.0.0.1 and localhost, signed by the second CA
# Usage: tls_certs.sh DIR
set -euo pipefail
dir="$(mkdir -p "$1" && cd "$1" && pwd)"
cd "$dir"

new_key() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null; }

make_ca() {
  local name="$1" subject="$2"
  new_key "$name.key"
  openssl req -x509 -new -key "$name.key" -subj "/CN=$subject" -days 3650 -sha256 \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out "$name.pem"
}

# A leaf signed through `openssl ca`, which takes explicit start and end dates
# (the expired certificate needs them).
sign_leaf() {
  local ca="$1" name="$2" subject="$3" san="$4" start="$5" end="$6"
  new_key "$name.key"
  openssl req -new -key "$name.key" -subj "/CN=$subject" -out "$name.csr"
  local db="$dir/db-$ca"
  mkdir -p "$db"
  [[ -f "$db/index.txt" ]] || : >"$db/index.txt"
  cat >"$name.cnf" <<CONF
[ ca ]
default_ca = test_ca
[ test_ca ]
database = $db/index.txt
new_certs_dir = $db
rand_serial = yes
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
x509_extensions = leaf
[ any ]
commonName = supplied
[ leaf ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = $san
CONF
  openssl ca -batch -notext -config "$name.cnf" -cert "$ca.pem" -keyfile "$ca.key" \
    -startdate "$start" -enddate "$end" -in "$name.csr" -out "$name.pem" 2>/dev/null
  rm -f "$name.csr" "$name.cnf"
}

now="$(date -u -d '-1 day' +%Y%m%d%H%M%SZ)"
later="$(date -u -d '+2 years' +%Y%m%d%H%M%SZ)"
make_ca ca "qdupdate Wine test CA"
make_ca other-ca "qdupdate other Wine test CA"
sign_leaf ca server "127.0.0.1" "IP:127.0.0.1,DNS:localhost" "$now" "$later"
sign_leaf ca expired "127.0.0.1" "IP:127.0.0.1,DNS:localhost" 20200101000000Z 20201231000000Z
sign_leaf ca wronghost "wrong.invalid" "DNS:wrong.invalid" "$now" "$later"
sign_leaf other-ca untrusted "127.0.0.1" "IP:127.0.0.1,DNS:localhost" "$now" "$later"
