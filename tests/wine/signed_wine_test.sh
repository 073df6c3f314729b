#!/usr/bin/env bash
# The signed road of a Windows program built with a test key, under Wine with
# QD_UI=headless: a set signed with `openssl dgst` installs and records its
# serial; the same set with one byte of qd.zip changed is refused, with
# nothing written to the working folder, the system folder or the registry.
# With PLANTED.DLL, the good set installs as well from a copy of the program
# that has that DLL beside it under the names of the system DLLs it loads at
# run time (WS2_32.DLL, bcrypt.dll, secur32.dll, crypt32.dll): the program
# loads those from the system folder only.
# Usage: signed_wine_test.sh ARCH EXE KEY.pem PREFIX WORKDIR [PLANTED.DLL]
set -euo pipefail
arch="$1" exe="$2" key="$3" prefix="$4" workroot="$5" planted="${6:-}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine_env.sh"
qd_wine_require_exe "$exe"
[[ -z "$planted" ]] || qd_wine_require_exe "$planted"
[[ -f "$key" ]] || {
  echo "no test key at $key: it is made when the Windows build is configured" >&2
  exit 1
}
exe="$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")"
key="$(cd "$(dirname "$key")" && pwd)/$(basename "$key")"
prefix="$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")"
serial=2026121101

rm -rf "$workroot"
mkdir -p "$workroot"
workroot="$(cd "$workroot" && pwd)"
qd_wine_headless_case "$prefix"

failures=0
fail() {
  echo "signed $1: $2" >&2
  failures=$((failures + 1))
}

# run_case NAME DAMAGE [PLANTED]: DAMAGE "none" or "package-byte", or for a
# version 2 manifest "delta" (the installed database is the base of a delta
# made by xdelta3, which replaces the package) or "expired" (its expiry has
# passed: refused); with PLANTED the program runs from a folder that holds
# that DLL under the names of system DLLs.
run_case() {
  local name="$1" damage="$2" plant="${3:-}" work="$workroot/$1" program="$exe"
  local overrides="$WINEDLLOVERRIDES"
  local www="$work/site/www"
  mkdir -p "$www" "$work/run/cwd"
  if [[ -n "$plant" ]]; then
    mkdir -p "$work/bin"
    program="$work/bin/$(basename "$exe")"
    cp "$exe" "$program"
    for dll in WS2_32.DLL bcrypt.dll secur32.dll crypt32.dll; do cp "$plant" "$work/bin/$dll"; done
    # Wine prefers its own builtin DLLs to files of the same name; the
    # planted ones are preferred here, as Windows would take any of them
    # that it looks at.
    overrides="$overrides;ws2_32,bcrypt,secur32,crypt32=n,b"
  fi
  bash "$here/../../scripts/make_sample_server.sh" "$www"
  local version=1 expires
  [[ "$damage" == delta || "$damage" == expired ]] && version=2
  if [[ "$damage" == expired ]]; then
    expires="$(date -u -d '-1 day' +%Y-%m-%dT%H:%M:%SZ)"
  else
    expires="$(date -u -d '+7 days' +%Y-%m-%dT%H:%M:%SZ)"
  fi
  if [[ "$damage" == delta ]]; then
    # The installed database: the new one with a few blocks changed.
    cp "$www/qd.upd.source" "$work/old.db"
    printf 'an older block of the database' | dd of="$work/old.db" bs=1 seek=5000 conv=notrunc \
      status=none
    xdelta3 -e -f -S none -s "$work/old.db" "$www/qd.upd.source" "$www/qd-old.vcdiff"
  fi
  sha() { openssl dgst -sha256 -r "$1" | cut -c1-64; }
  {
    printf 'qdupdate-manifest %s\nserial %s\n' "$version" "$serial"
    ((version == 1)) || printf 'expires %s\n' "$expires"
    for f in qd.zip newupd.dat; do
      printf 'file %s %s sha256 %s\n' "$f" "$(stat -c %s "$www/$f")" "$(sha "$www/$f")"
    done
    if ((version == 2)); then
      printf 'database qd.upd %s sha256 %s\n' "$(stat -c %s "$www/qd.upd.source")" \
        "$(sha "$www/qd.upd.source")"
    fi
    if [[ "$damage" == delta ]]; then
      printf 'delta qd-old.vcdiff %s sha256 %s from %s\n' "$(stat -c %s "$www/qd-old.vcdiff")" \
        "$(sha "$www/qd-old.vcdiff")" "$(sha "$work/old.db")"
    fi
  } >"$www/qd.manifest"
  openssl dgst -sha256 -sign "$key" -out "$www/qd.manifest.sig" "$www/qd.manifest"
  if [[ "$damage" == package-byte ]]; then
    bash "$here/../../scripts/flip_byte.sh" "$www/qd.zip"
  fi
  qd_wine_servers+=("$work/site")
  local port
  port="$(bash "$here/../support/servers/start.sh" http10 "$work/site")"

  qd_wine_sample_list
  qd_wine_clean_install "$arch"
  [[ "$damage" != delta ]] || cp "$work/old.db" "$(qd_wine_system_dir "$arch")/qdztempl.dll"
  qd_wine reg delete 'HKLM\SOFTWARE\Talvesk' /v UpdateSerial /f "$(qd_wine_reg_view "$arch")" \
    >/dev/null 2>&1 || true
  local script="click UpdateForm.Button2; answer ok"
  [[ "$damage" == none || "$damage" == delta ]] &&
    script="click UpdateForm.Button2; click CopyForm.Button2; answer ok"
  local status=0
  (
    cd "$work/run/cwd"
    WINEDLLOVERRIDES="$overrides" QD_UI=headless QD_UI_SCRIPT="$script" \
      QD_UPDATE_URL="http://127.0.0.1:$port" \
      LANG="$QD_WINE_LANG" LC_ALL= LC_CTYPE= timeout 120 "$QD_WINE_LOADER" "$program" >"$work/stdout.txt" \
      2>"$work/stderr.txt"
  ) || status=$?
  [[ "$status" == 0 ]] || fail "$name" "exit code $status"
  ! grep -q 'planted DLL loaded' "$work/stderr.txt" || fail "$name" "a planted DLL was loaded"
  local out installed
  out="$(tr -d '\r' <"$work/stdout.txt")"
  installed="$(qd_wine_system_dir "$arch")/qdztempl.dll"
  if [[ "$damage" == delta ]]; then
    grep -q 'GET /qd.zip' "$work/site/http10.log" && fail "$name" "the package was fetched"
    grep -q 'GET /qd-old.vcdiff' "$work/site/http10.log" || fail "$name" "the delta was not fetched"
  fi
  if [[ "$damage" == none || "$damage" == delta ]]; then
    grep -qxF 'box plain "qdupdate" "Database update has been successfully completed" -> ok' \
      <<<"$out" || fail "$name" "no success box"
    cmp -s "$installed" "$www/qd.upd.source" || fail "$name" "the database was not installed"
    [[ "$(qd_wine_reg_value UpdateSerial "$arch")" == "$serial" ]] ||
      fail "$name" "UpdateSerial is '$(qd_wine_reg_value UpdateSerial "$arch")', expected $serial"
    [[ "$(qd_wine_reg_value CurrentUpdate "$arch")" == 20261208-1042 ]] || fail "$name" "no CurrentUpdate"
  else
    local refusal="The update is not signed by the publisher. Nothing was installed."
    [[ "$damage" == expired ]] &&
      refusal="The update information on the server has expired. Nothing was installed."
    grep -qxF "box error \"Error\" \"$refusal\" -> ok" <<<"$out" || fail "$name" "no refusal box"
    [[ "$damage" != expired ]] || ! grep -q 'GET /qd.zip\|GET /newupd.dat' "$work/site/http10.log" ||
      fail "$name" "files were fetched after the expired manifest"
    grep -q 'form CopyForm shown' <<<"$out" && fail "$name" "the install dialog was shown"
    [[ ! -e "$installed" ]] || fail "$name" "qdztempl.dll was installed"
    [[ -z "$(ls -A "$work/run/cwd")" ]] || fail "$name" "the working folder is not empty"
    [[ -z "$(qd_wine_reg_value CurrentUpdate "$arch")" ]] || fail "$name" "CurrentUpdate was written"
    [[ -z "$(qd_wine_reg_value UpdateSerial "$arch")" ]] || fail "$name" "UpdateSerial was written"
  fi
  if ((failures)); then
    echo "--- $name standard output" >&2
    cat "$work/stdout.txt" >&2
    echo "--- $name standard error" >&2
    tail -n 20 "$work/stderr.txt" >&2
  fi
  echo "signed $name: done"
}

run_case good_set none
run_case package_byte_flipped package-byte
run_case delta_from_the_installed_database delta
run_case expired_manifest expired
[[ -z "$planted" ]] || run_case good_set_beside_planted_dlls none "$planted"
((failures == 0)) || exit 1
echo "signed road under Wine: passed"
