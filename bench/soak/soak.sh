#!/usr/bin/env bash
# Soak before a release: a looping program against the virtual box (the real firmware on
# simavr) for MINUTES minutes (default 10), and a third of the time each a continuous Y-t and
# bit recording at the fastest duration and an XY recording at the fastest rate. Prints
# resident memory after the warm-up, after each recorder and at the end, samples (XY: points)
# expected and received, reply timeouts and the CPU time. Goal: memory within 2 MiB, every
# sample, no timeout.
# Usage: bench/soak/soak.sh [MINUTES] [BUILD_DIR] [DELAY_POSITION]
set -euo pipefail
cd "$(dirname "$0")/../.."
minutes=${1:-10}
build=${2:-build}
delay=${3:-5}
cmake --build "$build" --target bench_soak tessaro-virtual-box -j 2 >/dev/null
exec "$build/bench/soak/bench_soak" "$minutes" "$delay"
