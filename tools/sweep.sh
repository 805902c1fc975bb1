#!/usr/bin/env bash
# make sweep: every point of every road of the fault sweeps that the suite
# runs at a stride (QR_SWEEP=all): the fault matrix and the Fax page's list
# roads. Each program runs in as many pieces as JOBS (GoogleTest's
# sharding), all at once, each piece within six hours; a piece's output is
# build/default/sweep/<program>.<k>.log. The exit status is non-zero when a
# piece failed or did not end, and the pieces that did are named.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
build=build/default
logs=$build/sweep
mkdir -p "$logs"
export QR_SWEEP=all
programs=(test_ui_fault_matrix_test test_ui_fax_list_faults_test)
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
