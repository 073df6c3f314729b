#!/usr/bin/env bash
# Drives the FLTK program through the update road under a private Xvfb
# display, as a user would with the mouse, and saves a screenshot at each step
# into SHOTDIR. "Обновить" in the main dialog; then, on the whole road,
# "Продолжить  >>" in the install dialog and OK in the success box, after
# which the program ends by itself; with --refused (a program built with a
# key, against an update that is not the publisher's), OK in the error box
# and the main dialog's close box.
# Usage: xvfb_road.sh [--refused] SHOTDIR PROGRAM   (QD_ROOT, QD_UPDATE_URL
# and the working directory as the program needs them)
set -euo pipefail
source "$(dirname "$0")/xvfb_lib.sh"
refused=0
if [[ "${1:-}" == --refused ]]; then
  refused=1
  shift
fi
shots="$1"
start_program xvfb_road "$shots" "$2"

# Clicks at a point of a window's client area.
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Answers a message box with its one button, which sits centred at its foot,
# 26 pixels high, 12 from the bottom edge.
click_box_button() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  click "$1" $((WIDTH / 2)) $((HEIGHT - 25))
}

main=$(wait_window $program "Обновление базы") || fail "the main dialog did not appear"
sleep 1
((refused)) || import -window "$main" "$shots/1-main.png"
# "Обновить": the button at 167,490, 112 by 34.
click "$main" 223 507
if ((refused)); then
  box=$(wait_window $program "Error") || fail "the error box did not appear"
  sleep 0.5
  import -window root "$shots/5-refused.png"
  click_box_button "$box"
  sleep 0.5
  # The main dialog stays open after the refusal; its close box ends the run.
  xdotool windowclose "$main" 2>/dev/null || xdotool windowkill "$main"
  ending="after its dialog closed"
else
  copy=$(wait_window $program "Завершение обновления") || fail "the install dialog did not appear"
  sleep 0.5
  import -window root "$shots/2-downloaded.png"
  import -window "$copy" "$shots/3-install.png"
  # "Продолжить  >>": the button at 5,44, 154 by 34.
  click "$copy" 82 61
  box=$(wait_window $program "qdupdate") || fail "the success box did not appear"
  sleep 0.5
  import -window root "$shots/4-success.png"
  click_box_button "$box"
  ending="after the success box"
fi
for _ in $(seq 100); do
  kill -0 $program 2>/dev/null || break
  sleep 0.1
done
kill -0 $program 2>/dev/null && fail "the program did not end $ending"
wait $program
