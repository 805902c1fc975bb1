#!/bin/bash
# Digests of the jobs bench_pages --write_jobs prints (sample document, text
# page, full-page image; vector, 1-bit raster, 24-bit raster), one line each.
# Two builds print the same lines when no byte of any of these jobs differs:
#   bench/job_digests.sh build/default > before.txt   ... later:
#   bench/job_digests.sh build/default | diff before.txt -
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/default}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$here/tools/run32" "$build/bench/bench_pages" --write_jobs="$dir"
(cd "$dir" && sha256sum -- *.prn)
