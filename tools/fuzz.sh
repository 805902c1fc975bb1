#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; the targets and the libraries they link, no
# other program) and runs each for a bounded time.
#
#   tools/fuzz.sh [-t SECONDS] [-p PARALLEL] [-w WORKERS] [-n RUNS] [TARGET...]
#
# -t: seconds per target (default 60); -p: targets run at once (default 4);
# -w: processes per target (default 1), each fuzzing the target's corpus and
# taking up what the others add to it; -n: stop a target after RUNS
# executions in all (its processes share them; default: only -t bounds it).
# A long run: tools/fuzz.sh -t 86400 -n 1000000 -w 3 -p 1 escape
#
# Without target names every target runs. Each starts from its seed corpus
# fuzz/corpus/<target> and its dictionary fuzz/dict/<target>.dict and keeps
# what it learns in build/fuzz/corpus/<target> for the next run. A finding
# (crash, sanitizer report, leak, timeout of 30 s) is written to
# build/fuzz/findings/<target>/; the logs of each target are
# build/fuzz/logs/<target>/, one a process, each ending with the runs it
# made. The summary line of a target gives its executions (all processes),
# the seconds it ran and the executions per second. The exit status is
# non-zero when a target found something. JOBS=n in the environment limits
# the build of the targets to n compilers at a time.
#
# The allocator keeps 16 MB of freed blocks to catch late uses (its default
# of 256 MB makes every run page and every leak check scan far more) and
# records allocation stacks 10 frames deep; ASAN_OPTIONS set by the caller
# come after these and win.
#
# Under qemu-i386 (a kernel without i386 support, or QR_RUN32=qemu) the
# targets run through cmake/qemu-i386.sh with libFuzzer's memory watcher off
# (-rss_limit_mb=0: its thread and the emulator's signal handling leave a
# mutex locked for good), the allocator's quarantine off, and their corpora
# on /dev/shm (the 32-bit libFuzzer lists no files of a folder on ext4 under
# the emulator), in a folder of this checkout's own (named by the user and a
# checksum of the checkout's path), so that checkouts side by side neither
# share nor overwrite each other's corpora.
set -uo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

seconds=60
parallel=4
workers=1
runs_limit=
while getopts "t:p:w:n:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    p) parallel=$OPTARG ;;
    w) workers=$OPTARG ;;
    n) runs_limit=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))

QR_FUZZ_SETUP=1 bash tools/setup.sh
cmake --preset fuzz >/dev/null || exit 1
cmake --build --preset fuzz ${JOBS:+-j "$JOBS"} --target qr_fuzz_targets || exit 1

build=$top/build/fuzz
if [ $# -gt 0 ]; then targets=("$@"); else mapfile -t targets < "$build/fuzz/targets.txt"; fi

# The mode the build was configured for (cmake/i386.cmake), unless
# QR_RUN32 asks for one.
case ${QR_RUN32:-} in
  native | qemu) ;;
  "") read -r QR_RUN32 <"$build/i386-mode" || exit 1 ;;
  *) echo "fuzz.sh: QR_RUN32 is native or qemu, not '$QR_RUN32'" >&2; exit 2 ;;
esac
runner=()
extra=()
store=$build
export ASAN_OPTIONS="quarantine_size_mb=16:malloc_context_size=10${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
if [ "$QR_RUN32" = qemu ]; then
  runner=("$top/cmake/qemu-i386.sh")
  extra=(-rss_limit_mb=0)
  export ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=0"
  store=/dev/shm/qr586-fuzz-$(id -u)-$(printf '%s' "$top" | cksum | cut -d' ' -f1)
fi
if [ -n "$runs_limit" ]; then extra+=(-runs=$(((runs_limit + workers - 1) / workers))); fi

run() {
  local t=$1 corpus=$store/corpus/$1 findings=$build/findings/$1 logs=$build/logs/$1
  mkdir -p "$corpus" "$findings" "$logs"
  rm -f "$logs"/*.log
  local dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="$top/fuzz/dict/$t.dict")
  local start=$SECONDS
  # Each process is started here through the runner, as a single one is (not
  # by libFuzzer's -jobs, whose children exec the i386 target directly, which
  # a kernel without i386 support refuses), and logs to fuzz-<n>.log; the
  # processes share the corpus folder, which libFuzzer reads again every few
  # seconds, so each takes up what the others found.
  # A process that outlives its time by ten minutes (stuck, not fuzzing) is
  # ended, so that the run ends; it counts as a failure, said as such.
  local k pids=() status=0 code stuck=0
  for ((k = 0; k < workers; k++)); do
    (cd "$logs" && exec timeout --kill-after=30 $((seconds + 600)) "${runner[@]}" "$build/fuzz/fuzz_$t" \
      -max_total_time="$seconds" -timeout=30 -print_final_stats=1 "${extra[@]}" "${dict[@]}" \
      -artifact_prefix="$findings/" "$corpus" "$top/fuzz/corpus/$t" > "$logs/fuzz-$k.log" 2>&1) &
    pids+=($!)
  done
  for k in "${pids[@]}"; do
    wait "$k"
    code=$?
    [ $code -eq 0 ] && continue
    status=1
    [ $code -eq 124 ] || [ $code -eq 137 ] && stuck=1
  done
  local took=$((SECONDS - start)) runs
  runs=$(cat "$logs"/fuzz-*.log | grep -a "stat::number_of_executed_units" | awk '{n += $2} END {print n + 0}')
  local what="$t: $runs runs in ${took} s ($((runs / (took > 0 ? took : 1)))/s, $workers process(es))"
  if [ $status -eq 0 ]; then
    echo "fuzz: $what, nothing found"
  elif [ $stuck -eq 1 ]; then
    echo "fuzz: $what: a process did not end within $((seconds + 600)) s and was killed (see $logs/)"
  else
    echo "fuzz: $what: FOUND something (see $logs/ and $findings/)"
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
