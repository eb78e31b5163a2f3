#!/bin/sh
# Runs the decoder fuzzer from its seed corpus for LOADER_FUZZ_SECONDS
# seconds (8 when unset or empty). New inputs go to a scratch corpus,
# emptied first so that every run starts from the seeds alone; the
# fuzzer's exit status is the result.
#   run_fuzzer.sh FUZZER SEED-DIRECTORY SCRATCH-DIRECTORY
set -eu
fuzzer=$1
seeds=$2
scratch=$3
seconds=${LOADER_FUZZ_SECONDS:-8}
case $seconds in
  '' | *[!0-9]* | 0)
    echo "LOADER_FUZZ_SECONDS must be a whole number of seconds above 0, not '$seconds'" >&2
    exit 2
    ;;
esac
rm -rf "$scratch"
mkdir "$scratch"
cd "$(dirname "$scratch")"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  "$scratch" "$seeds"
