#!/usr/bin/env bash
# The unattended road of the Windows program under Wine, on a private Xvfb
# display: /check answers 10 while the update is not installed; a /silent run
# beside one that holds the working folder's mutex exits 50; /silent installs
# it (the database in the system folder, CurrentUpdate in the registry, the
# steps in the log file and on the standard error it was given), then /check
# answers 0 and /silent ends up to date, with nothing on a standard error that
# is a file. None of these runs maps a window; the program started without
# options, which shows its dialog, proves that the watch would have seen one.
# Usage: silent_wine_test.sh ARCH EXE PREFIX WORKDIR
set -euo pipefail
arch="$1" exe="$2" prefix="$3" work="$4"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine_env.sh"
qd_wine_require_exe "$exe"
exe="$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")"
rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
# The working folder is deep: its Windows path (Z: and the Unix path) is 250
# characters, near the longest that a current folder may have, so that a
# mutex name holding the whole path would exceed the longest object name.
cwd="$work/run/cwd"
while ((2 + ${#cwd} < 250)); do
  room=$((250 - 2 - ${#cwd} - 1))
  cwd="$cwd/$(printf 'd%.0s' $(seq "$((room < 60 ? room : 60))"))"
done
mkdir -p "$cwd"
qd_wine_setup_env "$prefix"
qd_wine_lock

servers=() watcher="" program="" held=""
cleanup() {
  [[ -n "$program" ]] && kill "$program" 2>/dev/null
  [[ -n "$held" ]] && kill -9 "$held" 2>/dev/null
  [[ -n "$watcher" ]] && kill "$watcher" 2>/dev/null
  qd_wine_end
  qd_wine_stop_servers "${servers[@]}"
  qd_xvfb_stop
}
trap cleanup EXIT

failures=0
fail() {
  echo "silent: $*" >&2
  failures=$((failures + 1))
}

# The program gets a Wine server of its own, started with the display.
qd_wine_end
qd_xvfb_start
# Every window mapped on the display, however briefly, is a MapNotify event
# of the root window's substructure.
xev -root -event substructure >"$work/x_events.txt" 2>/dev/null &
watcher=$!

mkdir -p "$work/site/www"
bash "$here/../../scripts/make_sample_server.sh" "$work/site/www"
servers+=("$work/site")
port="$(bash "$here/../support/servers/start.sh" http10 "$work/site")"
qd_wine_sample_list
qd_wine_clean_install "$arch"
identifier="$(head -n 1 "$work/site/www/newupd.dat" | tr -d '\r')"

# run NAME WANTED STDERR ARGS...: the program with the arguments in the
# working folder, its standard error a pipe (STDERR "pipe") or a file
# ("file"), both kept in NAME.err, and its exit code compared with WANTED.
run() {
  local name="$1" wanted="$2" stderr="$3" status
  shift 3
  local command=(env QD_UPDATE_URL="http://127.0.0.1:$port" LANG="$QD_WINE_LANG" LC_ALL= LC_CTYPE=
    timeout 120 "$QD_WINE_LOADER" "$exe" "$@")
  set +e
  if [[ "$stderr" == pipe ]]; then
    (cd "$cwd" && exec "${command[@]}" 2>&1 >"$work/$name.out") | cat >"$work/$name.err"
    status="${PIPESTATUS[0]}"
  else
    (cd "$cwd" && exec "${command[@]}" >"$work/$name.out" 2>"$work/$name.err")
    status=$?
  fi
  set -e
  [[ "$status" == "$wanted" ]] || fail "$name: exit code $status, expected $wanted"
}

# has_lines FILE TEXT...: each text is a line of FILE after its time stamp,
# in this order.
has_lines() {
  local file="$1" text at=0 n
  shift
  mapfile -t texts < <(tr -d '\r' <"$file" | sed -E 's/^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z //')
  for text in "$@"; do
    n=$at
    while ((n < ${#texts[@]})) && [[ "${texts[n]}" != "$text" ]]; do n=$((n + 1)); done
    if ((n == ${#texts[@]})); then
      fail "$(basename "$file"): no line '$text' (in this order)"
      return
    fi
    at=$((n + 1))
  done
}

log="$cwd/run.log"
run check_before 10 pipe /check /log run.log
has_lines "$log" "qdupdate check run started" "server update $identifier, installed " \
  "An update is available" "exit 10"
has_lines "$work/check_before.err" "qdupdate check run started" "An update is available" "exit 10"
[[ ! -e "$(qd_wine_system_dir "$arch")/qdztempl.dll" ]] || fail "/check installed the database"
[[ -z "$(qd_wine_reg_value CurrentUpdate "$arch")" ]] || fail "/check wrote CurrentUpdate"

# One run at a time: a run waiting on a server that never answers holds the
# working folder's named mutex; a second /silent run there exits 50 at once
# and asks the update site for nothing. The holder is then killed, which
# abandons the mutex, and the next run takes it and installs.
servers+=("$work/stall")
stall_port="$(bash "$here/../support/servers/start.sh" tls-silent "$work/stall")"
(cd "$cwd" && exec env QD_UPDATE_URL="http://127.0.0.1:$stall_port" \
  QD_READ_TIMEOUT_MS=100000 LANG="$QD_WINE_LANG" LC_ALL= LC_CTYPE= \
  "$QD_WINE_LOADER" "$exe" /silent /log held.log >"$work/held.out" 2>"$work/held.err") &
held=$!
for _ in $(seq 600); do
  grep -q ' fetching ' "$cwd/held.log" 2>/dev/null && break
  sleep 0.1
done
grep -q ' fetching ' "$cwd/held.log" 2>/dev/null || fail "the held run did not start"
requests_before="$(grep -c '"GET ' "$work/site/http10.log" || true)"
run busy 50 pipe /silent /log run.log
has_lines "$log" "qdupdate silent run started" "Another update is running" "exit 50"
requests_after="$(grep -c '"GET ' "$work/site/http10.log" || true)"
[[ "$requests_after" == "$requests_before" ]] || fail "the busy run sent requests to the site"
[[ ! -e "$(qd_wine_system_dir "$arch")/qdztempl.dll" ]] || fail "the busy run installed"
kill -9 "$held" 2>/dev/null || true
wait "$held" 2>/dev/null || true
held=""

run silent 0 pipe /silent /log run.log
has_lines "$log" "qdupdate silent run started" "downloading the package" "installing" \
  "Database update has been successfully completed" "exit 0"
has_lines "$work/silent.err" "downloading the package" "exit 0"
cmp -s "$(qd_wine_system_dir "$arch")/qdztempl.dll" "$work/site/www/qd.upd.source" ||
  fail "the system folder's qdztempl.dll does not hold the package's qd.upd"
value="$(qd_wine_reg_value CurrentUpdate "$arch")"
[[ "$value" == "$identifier" ]] || fail "CurrentUpdate is '$value', expected '$identifier'"

run check_after 0 pipe /check /log run.log
has_lines "$log" "qdupdate check run started" "The database is up to date" "exit 0"

# Standard error is a file here, neither a console nor a pipe: the log file
# alone has the run. (A program given no standard handles at all cannot be
# tried under Wine: the descriptors closed for it are taken by Wine's own
# connection to its server.)
run up_to_date 0 file /silent /log run.log
has_lines "$log" "exit 0" "qdupdate silent run started" "The database is up to date" "exit 0"
if grep -q 'run started' "$work/up_to_date.err"; then fail "the log went to a file on standard error"; fi

# Every line of the log has its time stamp and ends with LF alone; the file
# holds the five runs.
bad="$(grep -cvE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z ' "$log" || true)"
[[ "$bad" == 0 ]] || fail "$bad lines of the log lack a time stamp"
if grep -q $'\r' "$log"; then fail "the log has CR bytes"; fi
runs="$(grep -c ' run started$' "$log" || true)"
[[ "$runs" == 5 ]] || fail "the log holds $runs runs, expected 5"

# A scheduled task starts in the system folder: there the program refuses
# to run (exit 2, a message that names /dir) and writes nothing; /dir names
# the working folder, and the forced run installs there.
system_dir="$(qd_wine_system_dir "$arch")"
files_before="$(find "$system_dir" -maxdepth 1 | wc -l)"
set +e
(cd "$system_dir" && exec env QD_UPDATE_URL="http://127.0.0.1:$port" LANG="$QD_WINE_LANG" LC_ALL= \
  LC_CTYPE= timeout 120 "$QD_WINE_LOADER" "$exe" /silent >"$work/in_system.out" 2>"$work/in_system.err")
status=$?
set -e
[[ "$status" == 2 ]] || fail "in the system folder: exit code $status, expected 2"
grep -q -- '--dir' "$work/in_system.err" || fail "in the system folder: no word of --dir"
[[ "$(find "$system_dir" -maxdepth 1 | wc -l)" == "$files_before" ]] ||
  fail "the refused run wrote into the system folder"
dir_win="$(qd_wine_path "$cwd")"
set +e
(cd "$system_dir" && exec env QD_UPDATE_URL="http://127.0.0.1:$port" LANG="$QD_WINE_LANG" LC_ALL= \
  LC_CTYPE= timeout 120 "$QD_WINE_LOADER" "$exe" /silent /force /dir "$dir_win" /log dir.log \
  >"$work/with_dir.out" 2>"$work/with_dir.err")
status=$?
set -e
[[ "$status" == 0 ]] || fail "with /dir: exit code $status, expected 0"
has_lines "$cwd/dir.log" "qdupdate silent run started" "installing" \
  "Database update has been successfully completed" "exit 0"
[[ -e "$cwd/qd.zip" ]] || fail "with /dir: no qd.zip in the folder it names"
[[ "$(find "$system_dir" -maxdepth 1 | wc -l)" == "$files_before" ]] ||
  fail "the run with /dir wrote into the system folder"

# Mirrors: the first refuses connections, the second installs; the log
# names the mirror left.
set +e
(cd "$cwd" && exec env QD_UPDATE_URL="http://127.0.0.1:1;http://127.0.0.1:$port" \
  QD_RETRY_BASE_MS=20 LANG="$QD_WINE_LANG" LC_ALL= LC_CTYPE= timeout 120 "$QD_WINE_LOADER" "$exe" \
  /silent /force /log two_mirrors.log >"$work/two_mirrors.out" 2>"$work/two_mirrors.err")
status=$?
set -e
[[ "$status" == 0 ]] || fail "two mirrors: exit code $status, expected 0"
grep -q 'left the mirror http://127.0.0.1:1: ' "$cwd/two_mirrors.log" ||
  fail "two mirrors: the mirror left is not named"

# A part that a broken run left, with the validator of the response that
# began it, is continued from nginx with Range and If-Range: the server
# sends only the rest.
servers+=("$work/nginx")
nginx_port="$(bash "$here/../support/servers/start.sh" nginx "$work/nginx")"
cp "$work/site/www/qd.zip" "$work/site/www/newupd.dat" "$work/nginx/www/"
size="$(stat -c %s "$work/nginx/www/qd.zip")"
kept=$((size * 6 / 10))
head -c "$kept" "$work/nginx/www/qd.zip" >"$cwd/qd.zip.part"
etag="$(curl -sI "http://127.0.0.1:$nginx_port/qd.zip" | tr -d '\r' | sed -n 's/^[Ee][Tt]ag: //p')"
printf '%s' "$etag" >"$cwd/qd.zip.part.validator"
set +e
(cd "$cwd" && exec env QD_UPDATE_URL="http://127.0.0.1:$nginx_port" LANG="$QD_WINE_LANG" LC_ALL= \
  LC_CTYPE= timeout 120 "$QD_WINE_LOADER" "$exe" /silent /force /log resumed.log \
  >"$work/resumed.out" 2>"$work/resumed.err")
status=$?
set -e
[[ "$status" == 0 ]] || fail "resumed: exit code $status, expected 0"
cmp -s "$(qd_wine_system_dir "$arch")/qdztempl.dll" "$work/site/www/qd.upd.source" ||
  fail "resumed: the installed database differs"
grep -q "\"GET /qd.zip HTTP/1.1\" 206 $((size - kept)) " "$work/nginx/access.log" ||
  fail "resumed: nginx did not send only the rest ($(grep qd.zip "$work/nginx/access.log"))"
[[ ! -e "$cwd/qd.zip.part" ]] || fail "resumed: the part is still there"

maps="$(grep -c MapNotify "$work/x_events.txt" || true)"
[[ "$maps" == 0 ]] || fail "the unattended runs mapped $maps windows"

# The dialog, for the watch: its window must show up as a MapNotify event.
(cd "$cwd" && exec env LANG="$QD_WINE_LANG" LC_ALL= LC_CTYPE= \
  "$QD_WINE_LOADER" "$exe" >"$work/dialog.out" 2>"$work/dialog.err") &
program=$!
qd_window_named "$program" qdupdate.exe "Обновление базы  - доступны новые данные" >/dev/null ||
  fail "the dialog did not show"
for _ in $(seq 100); do
  grep -q MapNotify "$work/x_events.txt" && break
  sleep 0.1
done
grep -q MapNotify "$work/x_events.txt" || fail "the watch saw no window of the dialog"

if ((failures)); then
  for f in "$log" "$work"/*.err; do
    echo "--- $f" >&2
    cat "$f" >&2
  done
  exit 1
fi
echo "silent road under Wine: passed"
