#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for SECONDS (default
# 30; a soak before a release runs them for hours), seeded from fuzz/corpus/, the test programs
# and the built firmware HEX. Prints executions and findings per target; exits 1 when any
# target crashed, hung or leaked (the inputs are kept in build-fuzz/findings/TARGET/).
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
build=${TESSARO_FUZZ_BUILD_DIR:-build-fuzz}

CC=clang CXX=clang++ CMAKE_BUILD_TYPE=RelWithDebInfo scripts/setup.sh "$build" -DTESSARO_FUZZ=ON

targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_program_run fuzz_program_file fuzz_expressions fuzz_hex_image
    fuzz_serial_replies fuzz_upload fuzz_save_paths fuzz_setup_file fuzz_settings
    fuzz_command_line fuzz_port_discovery fuzz_export_formats fuzz_firmware fuzz_class_payload
    fuzz_journal)
fi

mkdir -p "$build/seeds/hex"
cp "$build/firmware/interface_firmware.hex" "$build/seeds/hex/"

export ASAN_OPTIONS=abort_on_error=1:symbolize=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
printf '%-22s %12s %10s  %s\n' target executions "exec/s" findings
for t in "${targets[@]}"; do
  seeds=("fuzz/corpus/$t")
  case $t in
    fuzz_program_run | fuzz_program_file) seeds+=(tests/program/data) ;;
    fuzz_hex_image) seeds+=("$build/seeds/hex") ;;
  esac
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  log="$build/logs/$t.log"
  mkdir -p "$corpus" "$findings" "$build/logs"
  status=0
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  if ((status == 0)); then
    result="none"
  else
    result="FOUND (exit $status): $(ls "$findings" | tr '\n' ' ')"
    failed+=("$t")
  fi
  printf '%-22s %12s %10s  %s\n' "$t" "${runs:-?}" "${speed:-?}" "$result"
done

if ((${#failed[@]})); then
  for t in "${failed[@]}"; do
    echo "=== $t (log: $build/logs/$t.log) ==="
    grep -E -m 40 'ERROR|SUMMARY|check failed|#[0-9]+ 0x|deadly signal|Test unit written' \
      "$build/logs/$t.log" || tail -n 40 "$build/logs/$t.log"
  done
  exit 1
fi
