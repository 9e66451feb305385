#!/usr/bin/env bash
# Installs what is missing, builds and starts Tessaro (simulation when no box is attached).
# With --virtual-box first, Tessaro's firmware runs on a simulated Arduino Uno behind a
# pseudo-terminal, and the window opens connected to it; the box ends with the window.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build >&2

if [[ ${1:-} != --virtual-box ]]; then
  exec build/app/tessaro "$@"
fi
shift

# The box talks on its standard streams: two named pipes, opened here for good.
pipes=$(mktemp -d)
mkfifo "$pipes/in" "$pipes/out"
build/tools/virtualbox/tessaro-virtual-box <"$pipes/in" >"$pipes/out" &
box_pid=$!
helpers=()
cleanup() {
  kill "${helpers[@]}" "$box_pid" 2>/dev/null || true
}
trap cleanup EXIT
exec 4>"$pipes/in" 5<"$pipes/out"
rm -r "$pipes"

IFS= read -r port <&5 || true
if [[ $port != pts/* ]]; then
  echo "tessaro-virtual-box hat kein Terminal geöffnet." >&2
  exit 1
fi
# The box's lines (outputs, PWM, replies) go to the terminal, marked; commands typed there
# (a 2.5, b 1, in 0x0F, pin 3 0, ...) go to the box.
sed -u 's/^/virtuelle Box: /' <&5 >&2 &
helpers+=($!)
if [[ -t 0 ]]; then
  exec 3<&0 # a background job would otherwise read from /dev/null
  cat <&3 >&4 &
  helpers+=($!)
fi
echo "Virtuelle Box an $port; Befehle wie \"a 2.5\" oder \"in 0x0F\" hier eingeben." >&2

status=0
build/app/tessaro --port "$port" --connect "$@" || status=$?
exit "$status"
