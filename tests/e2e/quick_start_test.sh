#!/usr/bin/env bash
# Runs the README's quick start as written: every line of the first sh block after
# "## Quick start", from the root of a copy of the repository's examples, with
# build/quellan the executable under test. Each command must succeed and the page
# must be written.
set -euo pipefail
readme=${1:?usage: quick_start_test.sh README QUELLAN EXAMPLES}
quellan=${2:?}
examples=${3:?}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cp -r "$examples" "$root/examples"
mkdir "$root/build"
ln -s "$quellan" "$root/build/quellan"

commands=$(awk '/^## Quick start/ { in_section = 1; next }
                /^## / { in_section = 0 }
                in_section && /^```sh/ { in_block = 1; next }
                in_block && /^```/ { exit }
                in_block { print }' "$readme")
[ -n "$commands" ] || { echo "no sh block under '## Quick start' in $readme" >&2; exit 1; }

# run SHOWN RUN: runs the command line RUN (shown as SHOWN) with bash; a failure ends
# the test with its output. Counts the commands run in `count`.
count=0
run() {
  count=$((count + 1))
  echo "\$ $1"
  if ! bash -c "$2" >"$root/out.txt" 2>"$root/err.txt"; then
    echo "failed: $1" >&2
    cat "$root/out.txt" "$root/err.txt" >&2
    exit 1
  fi
}

cd "$root"
while IFS= read -r command; do
  [ -n "$command" ] || continue
  run "$command" "$command"
  [ ! -s "$root/err.txt" ] || { echo "notices on standard error:" >&2; cat "$root/err.txt" >&2; exit 1; }
done <<<"$commands"
[ "$count" -ge 3 ] || { echo "the quick start holds $count commands, not import, convert and view" >&2; exit 1; }

# The page: written, whole, and with the data of the run.
page=$(printf '%s\n' "$commands" | grep -o -- '-o [^ ]*\.html' | tail -n 1 | cut -c4-)
[ -s "$page" ] || { echo "the page $page was not written" >&2; exit 1; }
grep -q '</html>' "$page" || { echo "the page $page is not complete" >&2; exit 1; }
grep -q 'quellan-data' "$page" || { echo "the page $page holds no data" >&2; exit 1; }
echo "quick start: $count commands, page $page ($(wc -c <"$page") bytes)"

# Every example of the commands' --help that says it runs in examples/, in the order
# a new user meets them (the view examples draw what the conversions wrote).
cd "$root/examples"
count=0
for command in "" "import ndbc" ndbc cdip orvane dravok view; do
  # shellcheck disable=SC2086
  examples=$("$quellan" $command --help | awk '/^[A-Z].*\(in examples\/[;,)]/ { on = 1; next }
                                                   /^[^ ]/ { on = 0 }
                                                   on && /^  quellan / { sub(/^  /, ""); print }')
  [ -n "$examples" ] || { echo "quellan $command --help shows no example that runs in examples/" >&2; exit 1; }
  while IFS= read -r example; do
    run "$example" "${example/#quellan/\"$quellan\"}"
  done <<<"$examples"
done
echo "--help examples: $count commands"
