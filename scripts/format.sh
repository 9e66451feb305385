#!/usr/bin/env bash
# Formats every C and C++ source of the repository with its .clang-format.
#   scripts/format.sh          rewrites the files that differ
#   scripts/format.sh --check  names the files that differ and fails, changing nothing
# Debian 12's clang-format 14 is the reference; other versions format a few constructs
# differently, so it is preferred when several are installed.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$formatter" ]; then
  echo "clang-format is missing: scripts/setup.sh installs it." >&2
  exit 2
fi

mapfile -t sources < <(git ls-files -- '*.c' '*.cpp' '*.h')

if [ "${1:-}" = "--check" ]; then
  # One process for all files; its diagnostics start with the file's name.
  if ! report=$("$formatter" --dry-run --Werror "${sources[@]}" 2>&1); then
    echo "$report" | grep -oE '^[^:]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u |
      sed 's/^/Not formatted: /' >&2
    echo "Run scripts/format.sh to format them." >&2
    exit 1
  fi
  echo "All ${#sources[@]} sources are formatted."
else
  "$formatter" -i "${sources[@]}"
fi
