#!/usr/bin/env bash
# Stops the server that start.sh started in DIR and waits until it is gone.
set -uo pipefail
dir="$1"
[[ -s "$dir/server.pid" ]] || exit 0
pid="$(cat "$dir/server.pid")"
kill "$pid" 2>/dev/null || exit 0
# A daemon's master belongs to init, which may take a second or more to reap
# it: once it has exited (a zombie, state Z) it is gone for the test.
gone() {
  local pid comm state
  read -r pid comm state _ 2>/dev/null <"/proc/$1/stat" || return 0
  [[ "$state" == Z ]]
}
for _ in $(seq 1 100); do
  gone "$pid" && { rm -f "$dir/server.pid"; exit 0; }
  sleep 0.05
done
kill -9 "$pid" 2>/dev/null
rm -f "$dir/server.pid"
