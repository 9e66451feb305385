#!/usr/bin/env bash
# Figures for the window against the floor: the smallest Qt Widgets window (a QApplication and
# one QLabel of Tessaro's start size, built with the same compiler and flags) and Tessaro are
# started alternately; for each, the time from exec to the X server's MapNotify of its window
# and to its first drawing into it, the CPU time used by then and the resident memory 2 s after
# the map, as medians with Tessaro's ratio to the floor. Then Tessaro's resident memory after
# 10 s idle on page 1 and the CPU use of its idle poll over 30 s.
# Usage: bench/app/startup_idle.sh [BUILD_DIR] [RUNS]   (runs under Xvfb, without a window
# manager, when no DISPLAY is set; RUNS defaults to 15)
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-15}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$runs"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" # no tessaro.ini here: defaults, simulation

# A loaded machine stretches wall times; the ratio, the CPU times and the minima suffer least.
read -r load1 load5 _ </proc/loadavg
echo "machine: $(nproc) cores, load average ${load1} (1 min), ${load5} (5 min)"
"$build/bench/app/bench_map_timer" --runs "$runs" --rss-after 2000 \
  -- "$build/bench/app/bench_minimal_window" -- "$build/app/tessaro"
echo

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
