#!/usr/bin/env bash
# Builds the proxy sign-in parsers' fuzz targets (the challenge parser with
# the Digest answer, and the NTLM CHALLENGE message) with clang (ASan, UBSan,
# libFuzzer) in the fuzz build folder and runs them one after another on one
# core, $1 seconds in all (default 60) shared among the targets.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
dir="${QD_FUZZ_DIR:-build-fuzz}"
targets=(auth_challenge_fuzz ntlm_challenge_fuzz)
bash scripts/build_fuzz.sh "${targets[@]}"

seed() {  # seed TARGET NAME TEXT
  mkdir -p "$dir/corpus/$1"
  printf '%b' "$3" >"$dir/corpus/$1/seed_$2"
}
seed auth_challenge_fuzz digest 'Digest realm="r", qop="auth, auth-int", nonce="7ypf/xlj9XX", opaque="FQhe", algorithm=SHA-256\nDigest realm="r", nonce="n", stale=true, algorithm=MD5-sess'
seed auth_challenge_fuzz list 'Negotiate, NTLM, Basic realm="a \\"b\\""\nNegotiate YIIBzgYGKwYBBQUCoIIBwjCCAb4=\nNTLM TlRMTVNTUAACAAAA'
seed ntlm_challenge_fuzz type2 'NTLMSSP\x00\x02\x00\x00\x00\x06\x00\x06\x008\x00\x00\x005\x82\x8a\xe2\x01\x23\x45\x67\x89\xab\xcd\xef\x00\x00\x00\x00\x00\x00\x00\x00\x1c\x00\x1c\x00>\x00\x00\x00\x06\x01\xb1\x1d\x00\x00\x00\x0fD\x00o\x00m\x00\x02\x00\x06\x00D\x00o\x00m\x00\x07\x00\x08\x00\x01\x02\x03\x04\x05\x06\x07\x08\x00\x00\x00\x00'

bash scripts/run_fuzz.sh "$seconds" 16384 "${targets[@]}"
