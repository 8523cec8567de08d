#!/usr/bin/env bash
# Fills <seeds>/<target>/ with the seed inputs of each fuzz target: the example
# files, the tests' real buoy data (unpacked; other buoy formats make good wrong
# input; packed too for the text importer), the scripted answers in
# fuzz/seeds/ and the expected outputs of the end-to-end tests. A seed is cut to FUZZ_MAX_LEN bytes, about the longest input the
# fuzzers try. The netCDF target starts from nothing: its empty input already
# describes a whole file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
examples=$here/../examples
data=$here/../tests/data/ndbc
seeds=${1:?usage: seed_corpus.sh <seeds folder>}
max_len=${FUZZ_MAX_LEN:-24576}

rm -rf "$seeds"
mkdir -p "$seeds"/{ndbc_reader_fuzz,cdip_gauge_reader_fuzz,orvane_reader_fuzz,console_answers_fuzz}
mkdir -p "$seeds"/{ndbc_text_files_fuzz,netcdf_import_fuzz,output_readers_fuzz,page_writer_fuzz}

# add <target> <file>
add() {
  local out=$seeds/$1/$(basename "${2%.gz}")
  case $2 in
    *.gz) gzip -dc "$2" | head -c "$max_len" >"$out" || true ;;
    *) head -c "$max_len" "$2" >"$out" ;;
  esac
}

add ndbc_reader_fuzz "$examples/46042_95.11"
add cdip_gauge_reader_fuzz "$examples/sp098_c32b201.txt"
for f in "$examples"/ST81113-*.txt; do add orvane_reader_fuzz "$f"; done
for f in "$here"/seeds/console/*; do add console_answers_fuzz "$f"; done
for f in "$here"/seeds/swan/*; do add output_readers_fuzz "$f"; done
for f in "$here"/../tests/e2e/golden/*/*; do
  case $f in *console*) continue ;; esac
  out=$seeds/output_readers_fuzz/$(basename "$(dirname "$f")")-$(basename "$f")
  head -c "$max_len" "$f" >"$out"
  cp "$out" "$seeds/page_writer_fuzz/"
done
# The file of asterisk fields that once crashed the page writer.
add page_writer_fuzz "$here/../tests/data/kelmarin/41010-swapped-depths.eng.gz"
for f in "$here"/../tests/data/view/*; do add page_writer_fuzz "$f"; done
# A file that starts as netCDF and is not one: refused naming the file alone.
for f in "$here"/seeds/page/*; do add page_writer_fuzz "$f"; done

for f in "$data"/*/*; do
  case $(basename "$f") in LICENSE* | README*) continue ;; esac
  for target in ndbc_reader_fuzz cdip_gauge_reader_fuzz orvane_reader_fuzz ndbc_text_files_fuzz; do
    add "$target" "$f"
  done
  case $f in *.gz) head -c "$max_len" "$f" >"$seeds/ndbc_text_files_fuzz/$(basename "$f")" ;; esac
done

