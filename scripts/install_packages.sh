#!/usr/bin/env bash
# Installs those of the named Debian packages that are missing (with sudo when not root).
# Names may carry an architecture (qt6-base-dev:arm64). Used by setup.sh, cross.sh and
# package.sh. Usage: scripts/install_packages.sh PACKAGE...
set -euo pipefail
missing=()
for p in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
((${#missing[@]})) || exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
# A foreign architecture's libraries must have exactly the host's versions (multiarch): apt
# brings the host's copies up to date where the archive moved on.
if ! DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq \
    --no-install-recommends "${missing[@]}"; then
  echo "Could not install: ${missing[*]} (are the package sources for that architecture set up?)" >&2
  exit 1
fi
