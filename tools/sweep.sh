#!/usr/bin/env bash
# make sweep: every point of every road and table that the suite takes a
# spread of (QR_SWEEP=all, tests/support/fault_sweep.h): the fault matrix,
# the Fax page's list roads, the fault sweeps of jobs, of the settings
# library, of failed reads and saves, and the sheets of each page language.
# Each program runs in as many pieces as JOBS (GoogleTest's sharding), all
# at once, each piece within six hours; a piece's output is
# build/default/sweep/<program>.<k>.log. The exit status is non-zero when a
# piece failed or did not end, and the pieces that did are named.
#   tools/sweep.sh --programs   names the programs, for the build.
set -uo pipefail
cd "$(dirname "$0")/.."
programs=(test_ui_fault_matrix_test test_ui_fax_list_faults_test test_ui_library_fault_sweep_test
  test_ui_fault_sweep_test test_ui_failed_reads_test test_ui_failed_saves_test test_render_page_languages_test)
if [ "${1:-}" = --programs ]; then
  echo "${programs[@]}"
  exit 0
fi
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
build=build/default
logs=$build/sweep
mkdir -p "$logs"
export QR_SWEEP=all
pids=()
names=()
for program in "${programs[@]}"; do
  for ((k = 0; k < jobs; k++)); do
    GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$k timeout --kill-after=30 21600 \
      tools/run32 "$build/tests/$program" --gtest_brief=1 >"$logs/$program.$k.log" 2>&1 &
    pids+=($!)
    names+=("$program.$k")
  done
done
status=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "sweep: ${names[$i]} failed (see $logs/${names[$i]}.log)" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "sweep: every point of every road held"
exit $status
