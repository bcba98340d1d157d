#!/usr/bin/env bash
# Usage: plot-run.sh OUT.png RUN.txt [RUN2.txt ...]
# Draws saved runs of sortbench (its standard output as redirected: code page 932 bytes, complete
# or stopped early) as one PNG: the average time of one run of each sort against the data count,
# from each file's last results table, one pair of lines per file labelled by the file's name, so
# that two machines or two builds compare at a glance. With one file, its verdict is the title.
# A file that holds no results table is refused with an error, and OUT.png is left as it was.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 OUT.png RUN.txt [RUN2.txt ...]" >&2; exit 2; }
out=$1
shift
export LC_ALL=C

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# rows_of RUN: "count insert replace" for each row of the last results table; then, on a line of
# its own, what follows that table: "verdict insert|replace", "stopped insert|replace" (an early
# stop: the two lines after the table), or "incomplete". Fails when RUN is not a run.
rows_of() {
  awk '
    { sub(/\r$/, "") }
    NR == 1 && $0 != "insert sort" { exit 1 }
    $0 == "data count insert        | replace" { n = 0; after = 0; table = 1; next }
    table && /^ +[0-9]+ +[0-9]+\.[0-9]+ +[0-9]+\.[0-9]+$/ && after == 0 {
      row[++n] = $1 " " $2 " " $3; next
    }
    table { table = 0 }
    n > 0 { tail[++after] = $0 }
    END {
      if (n == 0) exit 1
      for (i = 1; i <= n; i++) print row[i]
      # The names are ASCII within the code page 932 lines, so either encoding of a run reads.
      name = tail[after] ~ /insert/ ? "insert" : tail[after] ~ /replace/ ? "replace" : ""
      if (after == 1 && name != "") print "verdict", name
      else if (after == 2 && name != "") print "stopped", name
      else print "incomplete"
    }' "$1"
}

plots=()
title="Average time of one run"
for run in "$@"; do
  [ -r "$run" ] || { echo "$0: cannot read $run" >&2; exit 1; }
  i=${#plots[@]}
  if ! rows_of "$run" >"$work/$i.rows"; then
    echo "$0: $run is not a saved sortbench run (it must start with \"insert sort\" and hold" \
         "a results table)" >&2
    exit 1
  fi
  head -n -1 "$work/$i.rows" >"$work/$i.dat"
  read -r outcome sort <<<"$(tail -n 1 "$work/$i.rows")"
  last=$(tail -n 1 "$work/$i.dat" | cut -d' ' -f1)
  case $outcome in
    verdict) verdict="$sort sort faster on this machine" ;;
    stopped) verdict="stopped at $last records, the two over 15000 ms apart: $sort sort faster" ;;
    *) verdict="run incomplete, last data count $last" ;;
  esac
  label=$(basename "$run")
  echo "$label: $(wc -l <"$work/$i.dat") data counts up to $last; $verdict" >&2
  # One colour per file; the insert sort's line solid, the replace sort's dashed.
  quoted=${label//\'/\'\'}
  plots+=("'$work/$i.dat' using 1:2 with linespoints lc $((i + 1)) dt 1 pt 7 title '$quoted: insert', \
'$work/$i.dat' using 1:3 with linespoints lc $((i + 1)) dt 2 pt 5 title '$quoted: replace'")
done
[ $# -eq 1 ] && title="$title: $verdict"

bash "$(dirname "$0")/ensure-packages.sh" gnuplot-nox

# Written beside OUT.png and renamed into place only when complete.
partial=$(mktemp "$out.XXXXXX")
trap 'rm -rf "$work" "$partial"' EXIT
plot_list=$(IFS=,; echo "${plots[*]}")
gnuplot <<GNUPLOT
set terminal pngcairo size 1000,650 noenhanced
set output '${partial//\'/\'\'}'
set title '${title//\'/\'\'}'
set xlabel 'data count (records)'
set ylabel 'average time of one run (ms)'
set xrange [0:*]
set yrange [0:*]
set grid
set rmargin 6
set key left top
plot $plot_list
GNUPLOT
mv "$partial" "$out"
echo "wrote $out" >&2
