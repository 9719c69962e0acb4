#!/bin/sh
# Runs a windowed program on the X display of the caller (xvfb-run) and drives it with the keyboard
# as a person would. Usage: drive_window.sh PROGRAM STEP...
# Steps: wait:NAME (a window of that name appears), gone:NAME (no window of that name is left),
# focus:NAME (give that window the keyboard), key:KEYS (xdotool key names, "+" for chords).
# Prints "exit=STATUS" when the program ended, "stuck" when it did not; every wait is bounded.
program=$1
shift
"$program" &
pid=$!

find_window() { timeout 5 xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
fail() {
  echo "$1"
  kill "$pid" 2>/dev/null
  wait "$pid"
  exit 1
}

# Polls (bounded) until a window named $2 is there (present) or not (absent).
await() {
  tries=0
  while :; do
    found=$(find_window "$2")
    case "$1:$found" in
      present:?*|absent:) return ;;
    esac
    tries=$((tries + 1))
    [ $tries -gt 400 ] && fail "window not $1: $2"
    sleep 0.1
  done
}

for step in "$@"; do
  case "$step" in
    wait:*) await present "${step#wait:}" ;;
    gone:*) await absent "${step#gone:}" ;;
    focus:*) timeout 10 xdotool windowfocus --sync "$(find_window "${step#focus:}")" || fail "no focus: ${step#focus:}" ;;
    key:*) timeout 10 xdotool key --delay 50 ${step#key:} ;;
  esac
done

tries=0
while kill -0 "$pid" 2>/dev/null; do
  tries=$((tries + 1))
  [ $tries -gt 100 ] && fail "stuck"
  sleep 0.1
done
wait "$pid"
echo "exit=$?"
