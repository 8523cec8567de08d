#!/usr/bin/env bash
# Runs every fuzz target of <build> (or the ones named) at once for <seconds> each, on a corpus kept
# in <build>/corpus/<target> between runs and seeded afresh (seed_corpus.sh).
# FUZZ_SEEDS_ONLY="target ..." runs those over their corpus and seeds only.
# Writes each log to <build>/fuzz-logs/, each finding to <build>/findings/, one
# summary line per target, and fails when any target found something.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: run_fuzzers.sh <build folder> <seconds> [target...]"
build=${1:?$usage}
seconds=${2:?$usage}
shift 2
targets=(ndbc_reader_fuzz cdip_gauge_reader_fuzz orvane_reader_fuzz console_answers_fuzz ndbc_text_files_fuzz
  netcdf_import_fuzz output_readers_fuzz page_writer_fuzz)
# The longest input each target tries (longer seeds are cut on loading): a few
# NDBC observations, two CDIP blocks, some dozen Orvane lines or answers, some
# dozen rows of an NDBC text file, a netCDF file description, a few records of
# an output file (twice: alone, and drawn as a page). Short inputs keep the runs fast; every text reader handles a
# file line by line.
max_lens=(8192 12288 4096 4096 8192 8192 16384 16384)
if [ $# -gt 0 ]; then
  chosen=() chosen_lens=()
  for want in "$@"; do
    for i in "${!targets[@]}"; do
      [ "${targets[$i]}" = "$want" ] && chosen+=("$want") && chosen_lens+=("${max_lens[$i]}")
    done
  done
  [ ${#chosen[@]} -eq $# ] || { echo "run_fuzzers.sh: unknown target among: $*" >&2; exit 2; }
  targets=("${chosen[@]}") max_lens=("${chosen_lens[@]}")
fi

FUZZ_MAX_LEN=24576 "$here/seed_corpus.sh" "$build/seeds" || exit 1
mkdir -p "$build/fuzz-logs" "$build/findings"
pids=()
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  mkdir -p "$build/corpus/$t"
  # A hang is an input that takes more than 10 s; seeds run first, then mutations.
  # A target named in FUZZ_SEEDS_ONLY runs its corpus and seeds alone, without mutating.
  extra=()
  case " ${FUZZ_SEEDS_ONLY:-} " in *" $t "*) extra=(-runs=0) ;; esac
  "$build/fuzz/$t" "${extra[@]}" -max_total_time="$seconds" -max_len="${max_lens[$i]}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
    "$build/corpus/$t" "$build/seeds/$t" >"$build/fuzz-logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  wait "${pids[$i]}"
  status=$?
  log=$build/fuzz-logs/$t.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz $t: ${runs:-?} runs, ${rate:-?} runs/s, no finding"
  else
    failed=1
    echo "fuzz $t: FINDING (status $status) after ${runs:-?} runs; log $log:"
    grep -E "ERROR|SUMMARY|contract broken|Test unit written|uncaught|terminate" "$log" | head -20
  fi
done
exit "$failed"
