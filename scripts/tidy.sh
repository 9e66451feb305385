#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over the program's own sources (the
# libraries, the application and the tools; not tests, benchmarks, fuzz targets or generated
# files), two files at a time, using the compile commands of a configured and built build
# folder (generated headers must exist). Prints the findings and fails when there are any.
# Usage: scripts/tidy.sh [BUILD_DIR] [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true

tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "clang-tidy is missing: scripts/setup.sh installs it." >&2
  exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "No $build/compile_commands.json: build first (scripts/setup.sh $build)." >&2
  exit 2
fi

files=("$@")
if ((${#files[@]} == 0)); then
  mapfile -t files < <(git ls-files -- \
    'app/*.cpp' 'common/*.cpp' 'interfacebox/*.cpp' 'instruments/*.cpp' 'provisioning/*.cpp' \
    'recorders/*.cpp' 'program/*.cpp' 'classnet/*.cpp' 'tools/*.cpp')
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
start=$SECONDS
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "${TIDY_JOBS:-2}" "$tidy" -p "$build" --quiet >"$log" 2>/dev/null || status=$?
# clang-tidy prints each finding with its source lines; the summary lines go to stderr.
if ((status != 0)) || grep -qE '(warning|error): ' "$log"; then
  cat "$log"
  echo "clang-tidy: findings in $(grep -oE '^[^:]+:[0-9]+:[0-9]+: (warning|error)' "$log" |
    cut -d: -f1 | sort -u | wc -l) files (${#files[@]} checked, $((SECONDS - start)) s)." >&2
  exit 1
fi
echo "clang-tidy: ${#files[@]} files clean ($((SECONDS - start)) s)."
