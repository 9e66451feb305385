#!/usr/bin/env bash
# Figures for the window: cold start to the first painted frame (median of 10 runs),
# resident memory after 10 s idle on page 1, CPU use of the idle poll over 30 s.
# Usage: bench/app/startup_idle.sh [BUILD_DIR]   (runs under Xvfb when no DISPLAY is set)
set -euo pipefail
build=$(realpath "${1:-build}")
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" # no tessaro.ini here: defaults, simulation

times=()
for _ in $(seq 10); do
  t0=$(date +%s%N)
  times+=("$(TESSARO_T0_NS=$t0 "$build/bench/app/bench_first_paint" 2>/dev/null)")
done
median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print (a[5]+a[6])/2}')
echo "cold start to first painted window: median ${median} ms over 10 runs (${times[*]})"

"$build/app/tessaro" >/dev/null 2>&1 &
pid=$!
sleep 10
rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
echo "resident memory after 10 s idle on page 1: $((rss / 1024)) MiB (${rss} kB)"
hz=$(getconf CLK_TCK)
read -r u0 s0 < <(awk '{print $14, $15}' /proc/$pid/stat)
sleep 30
read -r u1 s1 < <(awk '{print $14, $15}' /proc/$pid/stat)
kill $pid
wait $pid 2>/dev/null || true
awk -v d=$(( (u1 + s1) - (u0 + s0) )) -v hz="$hz" \
  'BEGIN {printf "CPU use of the idle poll over 30 s: %.2f s CPU = %.1f %% of one core\n", d/hz, 100*d/hz/30}'
