#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time.
#
#   tools/fuzz.sh [-t SECONDS] [-p PARALLEL] [TARGET...]
#
# -t: seconds per target (default 60); -p: targets run at once (default 4).
# Without target names every target runs. Each starts from its seed corpus
# fuzz/corpus/<target> and its dictionary fuzz/dict/<target>.dict and keeps
# what it learns in build/fuzz/corpus/<target> for the next run. A finding
# (crash, sanitizer report, leak, timeout of 30 s) is written to
# build/fuzz/findings/<target>/; the log of each target is
# build/fuzz/logs/<target>.log, its last line the runs it made. The exit
# status is non-zero when a target found something.
#
# Under qemu-i386 (a kernel without i386 support, or QR_RUN32=qemu) the
# targets run through cmake/qemu-i386.sh with libFuzzer's memory watcher off
# (-rss_limit_mb=0: its thread and the emulator's signal handling leave a
# mutex locked for good), the allocator's quarantine off, and their corpora
# on /dev/shm (the 32-bit libFuzzer lists no files of a folder on ext4 under
# the emulator).
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=60
parallel=4
while getopts "t:p:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    p) parallel=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))

QR_FUZZ_SETUP=1 bash tools/setup.sh
cmake --preset fuzz >/dev/null || exit 1
cmake --build --preset fuzz || exit 1

build=build/fuzz
if [ $# -gt 0 ]; then targets=("$@"); else mapfile -t targets < "$build/fuzz/targets.txt"; fi

if [ -z "${QR_RUN32:-}" ]; then
  grep -q "^QR_I386_NATIVE:INTERNAL=OFF" "$build/CMakeCache.txt" && QR_RUN32=qemu || QR_RUN32=native
fi
runner=()
extra=()
store=$build
if [ "$QR_RUN32" = qemu ]; then
  runner=(cmake/qemu-i386.sh)
  extra=(-rss_limit_mb=0)
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0"
  store=/dev/shm/qr586-fuzz
fi
mkdir -p "$build/logs"

run() {
  local t=$1 corpus=$store/corpus/$1 findings=$build/findings/$1
  mkdir -p "$corpus" "$findings"
  local dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
  "${runner[@]}" "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    "${extra[@]}" "${dict[@]}" -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$t" \
    > "$build/logs/$t.log" 2>&1
  local status=$?
  local runs
  runs=$(grep -a "stat::number_of_executed_units" "$build/logs/$t.log" | awk '{print $2}')
  if [ $status -eq 0 ]; then
    echo "fuzz: $t: ${runs:-?} runs, nothing found"
  else
    echo "fuzz: $t: FOUND something after ${runs:-?} runs (see $build/logs/$t.log and $findings/)"
  fi
  return $status
}

status=0
pids=()
names=()
for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$t" ]; then
    echo "fuzz: no target $t" >&2
    status=1
    continue
  fi
  run "$t" &
  pids+=($!)
  names+=("$t")
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
[ $status -eq 0 ] && echo "fuzz: every target ran without a finding"
exit $status
