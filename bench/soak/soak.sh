#!/usr/bin/env bash
# Soak before a release: a continuous Y-t recording at the fastest duration and a looping
# program against the virtual box (the real firmware on simavr) for MINUTES minutes (default
# 10). Prints resident memory after the warm-up and at the end, samples expected and
# received, and reply timeouts. Goal: memory within 2 MiB, no timeout.
# Usage: bench/soak/soak.sh [MINUTES] [BUILD_DIR] [DELAY_POSITION]
set -euo pipefail
cd "$(dirname "$0")/../.."
minutes=${1:-10}
build=${2:-build}
delay=${3:-5}
cmake --build "$build" --target bench_soak tessaro-virtual-box -j 2 >/dev/null
exec "$build/bench/soak/bench_soak" "$minutes" "$delay"
