#!/usr/bin/env bash
# Stops the server that start.sh started in DIR and waits until it is gone.
set -uo pipefail
dir="$1"
[[ -s "$dir/server.pid" ]] || exit 0
pid="$(cat "$dir/server.pid")"
# A server that ended on its own leaves its number to be taken by any new
# process (numbers wrap quickly on a busy machine): signal it only while it
# is still the server of this folder, by its command line or its working
# folder.
real="$(realpath -m "$dir")"
ours() {
  local command cwd
  command="$(tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null)" || return 1
  cwd="$(readlink "/proc/$1/cwd" 2>/dev/null)"
  [[ "$command" == *"$dir"* || "$command" == *"$real"* || "$cwd" == "$real"* ]]
}
ours "$pid" || { rm -f "$dir/server.pid"; exit 0; }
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
ours "$pid" && kill -9 "$pid" 2>/dev/null
rm -f "$dir/server.pid"
