#!/usr/bin/env bash
# Installs what is missing, builds and starts Tessaro (simulation when no box is attached).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build >&2
exec build/app/tessaro "$@"
