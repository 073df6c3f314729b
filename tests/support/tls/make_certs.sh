#!/usr/bin/env bash
# Makes the certificates of the TLS tests in DIR with openssl, fresh each
# time (no private key is ever kept in the source tree):
#   ca.pem            the test root CA that the tests trust
#   server.pem/.key   for 127.0.0.1 and localhost, signed by the test CA
#   expired.pem/.key  the same names, signed by the test CA, valid only in 2020
#   wronghost.pem/.key  for wrong.invalid only, signed by the test CA
#   other-ca.pem      a second root CA that no test trusts
#   untrusted.pem/.key  for 127.0.0.1 and localhost, signed by the second CA
#   store/            a hashed certificate folder (as SSL_CERT_DIR names one)
#                     holding the test CA
# Keys are P-256 by default; with rsa as the second argument they are RSA
# 2048, for the Wine tests: Wine 8's certificate chain engine cannot check
# ECDSA signatures and calls every such chain invalid.
# Usage: make_certs.sh DIR [rsa]
set -euo pipefail
dir="$(mkdir -p "$1" && cd "$1" && pwd)"
key_type="${2:-ec}"
cd "$dir"

new_key() {
  if [[ "$key_type" == rsa ]]; then
    openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null
  else
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null
  fi
}

make_ca() {
  local name="$1" subject="$2"
  new_key "$name.key"
  openssl req -x509 -new -key "$name.key" -subj "/CN=$subject" -days 3650 -sha256 \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out "$name.pem"
}

# A leaf signed by a CA through `openssl ca`, which takes explicit start and
# end dates (needed for the expired certificate).
sign_leaf() {
  local ca="$1" name="$2" subject="$3" san="$4" start="$5" end="$6"
  new_key "$name.key"
  openssl req -new -key "$name.key" -subj "/CN=$subject" -out "$name.csr"
  local db="$dir/db-$ca"
  mkdir -p "$db"
  [[ -f "$db/index.txt" ]] || : >"$db/index.txt"
  cat >"$name.ext" <<CONF
[ ca ]
default_ca = test_ca
[ test_ca ]
database = $db/index.txt
new_certs_dir = $db
serial = $db/serial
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
  openssl ca -batch -notext -config "$name.ext" -cert "$ca.pem" -keyfile "$ca.key" \
    -startdate "$start" -enddate "$end" -in "$name.csr" -out "$name.pem" 2>/dev/null
  rm -f "$name.csr" "$name.ext"
}

now="$(date -u -d '-1 day' +%Y%m%d%H%M%SZ)"
later="$(date -u -d '+2 years' +%Y%m%d%H%M%SZ)"
make_ca ca "qdupdate test CA"
make_ca other-ca "qdupdate other test CA"
sign_leaf ca server "127.0.0.1" "IP:127.0.0.1,DNS:localhost" "$now" "$later"
sign_leaf ca expired "127.0.0.1" "IP:127.0.0.1,DNS:localhost" 20200101000000Z 20201231000000Z
sign_leaf ca wronghost "wrong.invalid" "DNS:wrong.invalid" "$now" "$later"
sign_leaf other-ca untrusted "127.0.0.1" "IP:127.0.0.1,DNS:localhost" "$now" "$later"
mkdir -p store
cp ca.pem store/qdupdate-test-ca.pem
openssl rehash store
