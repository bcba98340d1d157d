#!/usr/bin/env bash
# Usage: placement-ratios.sh ROUNDS FILTER [OFFSET...]
# Times the suite (--benchmark_filter=FILTER) with its tag array at the key array's own offset
# within a cache line and at each OFFSET bytes past a line's start (multiples of 4 below 64;
# default 24 48, where Wine's heap puts it), in ROUNDS interleaved rounds (compare-suites.sh), and
# prints per benchmark (sort_form/pattern/records) the median CPU time at each placement and its
# ratio to the same offset's (every form's sorts are to stay within 1.05). SORTBENCH_SUITE: the
# suite to run, by default the release preset's, built first.
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,8s/^# \{0,1\}//p' "$0" >&2; exit 2; }
scripts=$(cd "$(dirname "$0")" && pwd)
rounds=$1
filter=$2
shift 2
offsets=("$@")
[ ${#offsets[@]} -gt 0 ] || offsets=(24 48)
suite=${SORTBENCH_SUITE:-$(bash "$scripts/build-suite.sh")}
suite=$(realpath "$suite")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One program per placement, so that compare-suites.sh interleaves them as builds; each is named
# by its tag array's offset, which is what the table's columns show.
placements=()
for offset in 0 "${offsets[@]}"; do
    program="$work/tag_offset_$offset"
    printf '#!/bin/sh\nSORTBENCH_TAG_OFFSET=%s exec "%s" "$@"\n' "$offset" "$suite" >"$program"
    chmod +x "$program"
    placements+=("$program")
done
cd "$work"
bash "$scripts/compare-suites.sh" "$rounds" "$filter" \
    "${placements[@]/#$work\//./}"
