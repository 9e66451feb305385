#!/usr/bin/env bash
# Writes the target graph of the build into docs/architecture.md, between its two marker
# lines, as a Mermaid diagram: the project's own libraries and programs, one arrow for each
# target_link_libraries entry between them (Qt and the system libraries left out).
#   scripts/architecture.sh          rewrites the diagram
#   scripts/architecture.sh --check  fails, with a diff, when the diagram differs from the build
# The graph comes from CMake's --graphviz on a configure of its own in a temporary folder,
# without tests and benchmarks, so it shows what the program is built from.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C

doc=docs/architecture.md
begin='<!-- target graph: begin (written by scripts/architecture.sh) -->'
end='<!-- target graph: end -->'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/CMakeGraphVizOptions.cmake" <<'OPTIONS'
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_INTERFACE_LIBS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
OPTIONS
if ! cmake -S . -B "$work" -G Ninja -DTESSARO_TESTS=OFF --graphviz="$work/targets.dot" \
  >"$work/configure.log" 2>&1; then
  cat "$work/configure.log" >&2
  echo "architecture.sh: configuring the tree failed" >&2
  exit 2
fi

# CMake names each node once (`"node3" [ label = "common", shape = octagon ];`, executables
# with shape egg) and writes each link as `"node2" -> "node3" ... // classnet -> common`.
# Mermaid takes names as ids; a hyphen becomes an underscore there, the label keeps it.
{
  echo '```mermaid'
  echo 'graph TD'
  sed -n 's|^ *"node[0-9]*" \[ label = "\(.*\)", shape = egg \];$|\1|p' "$work/targets.dot" |
    sort -u |
    while read -r program; do
      echo "  ${program//-/_}([$program])"
    done
  sed -n 's|^ *"node[0-9]*" -> "node[0-9]*".*// \(.*\) -> \(.*\)$|\1 \2|p' "$work/targets.dot" |
    sort -u |
    while read -r from to; do
      echo "  ${from//-/_} --> ${to//-/_}"
    done
  echo '```'
} >"$work/graph.md"
if ! grep -q -- '-->' "$work/graph.md"; then
  echo "architecture.sh: CMake's graph has no links between the project's targets" >&2
  exit 2
fi

if ! grep -qxF "$begin" "$doc" || ! grep -qxF "$end" "$doc"; then
  echo "architecture.sh: $doc lacks the marker lines" >&2
  exit 2
fi
awk -v begin="$begin" -v end="$end" -v graph="$work/graph.md" '
  $0 == begin { print; while ((getline line < graph) > 0) print line; skip = 1; next }
  $0 == end { skip = 0 }
  !skip { print }
' "$doc" >"$work/architecture.md"

if [ "${1:-}" = "--check" ]; then
  if ! diff -u "$doc" "$work/architecture.md"; then
    echo "The diagram in $doc is not the build's: run scripts/architecture.sh" >&2
    exit 1
  fi
  echo "The diagram in $doc matches the build."
else
  cp "$work/architecture.md" "$doc"
fi
