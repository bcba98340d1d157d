# What the checks of the scripts and the test helpers (tests/tooling/check_*.sh) share, sourced by
# each once its arguments are read:
#   . "$(dirname "$0")/lib.sh"
# - $dir: a scratch folder of the check's own, removed when the check ends, together with every
#   process whose id the check adds to the array started (they are ended then);
# - fail MESSAGE: says "FAILED: MESSAGE" and counts it, and the check goes on to its other checks;
#   finish MESSAGE ends the check: MESSAGE and status 0 where nothing failed, else status 1;
# - succeeds, refused, has_line: the run of a command under check and what it must print;
# - stand_in_suite, timed_run, calls: stand-ins for the micro-benchmark suite;
# - is_png: whether a file is a picture as the plotting commands write them.

dir=$(mktemp -d)
started=()
trap 'if [ "${#started[@]}" -gt 0 ]; then kill "${started[@]}" 2>/dev/null; fi; rm -rf "$dir"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# finish MESSAGE...: the check's last word (the words joined by spaces).
finish() {
  [ "$failures" -eq 0 ] && echo "$*"
  exit $((failures > 0))
}

# succeeds COMMAND...: runs COMMAND, its standard output and error together in $out for the checks
# after it; a status other than 0 fails ("exit status N: OUTPUT").
succeeds() {
  out=$("$@" 2>&1)
  local status=$?
  [ "$status" -eq 0 ] || fail "exit status $status: $out"
}

# refused WHAT COMMAND...: COMMAND must end with a status other than 0 (its standard error in
# $dir/err for a later look at the reason, its standard output dropped); where it succeeds,
# fail "WHAT, yet a success".
refused() {
  local what=$1
  shift
  if "$@" >/dev/null 2>"$dir/err"; then
    fail "$what, yet a success"
  fi
}

# has_line WHAT LINE [TEXT]: TEXT ($out where none is given) holds LINE as one whole line, taken
# to the letter (no pattern); else fail "WHAT: no line 'LINE' in: TEXT".
has_line() {
  local text=${3-$out}
  grep -qxF -- "$2" <<<"$text" || fail "$1: no line '$2' in: $text"
}

# stand_in_suite NAME [STATUS] <RUNS: writes $dir/NAME, a stand-in for the micro-benchmark suite,
# whose runs are the lines of standard input, each a Google Benchmark JSON document on one line (no
# reader may rely on the suite's indentation). Each call appends its arguments to $dir/NAME.calls
# and writes the run of its turn (the first call the first line) to its --benchmark_out file, and
# a line to standard error, as the suite says its seed there, and ends with STATUS (0 where none
# is given: a suite that fails after writing whole results is a failure all the same). A call
# without --benchmark_out ends with status 3, one after the last run with status 4.
stand_in_suite() {
  cat >"$dir/$1.runs"
  cat >"$dir/$1" <<SUITE
#!/usr/bin/env bash
echo "\$*" >>"$dir/$1.calls"
run=\$(wc -l <"$dir/$1.calls")
out=
for arg in "\$@"; do
  case \$arg in --benchmark_out=*) out=\${arg#--benchmark_out=} ;; esac
done
[ -n "\$out" ] || exit 3
[ "\$run" -le "\$(wc -l <"$dir/$1.runs")" ] || exit 4
sed -n "\${run}p" "$dir/$1.runs" >"\$out"
echo "seed: 1" >&2
exit ${2:-0}
SUITE
  chmod +x "$dir/$1"
}

# timed_run NAME CPU_TIME UNIT [FIELDS]: a timed run as the suite writes it in its JSON, of the
# benchmark NAME (the suite adds /real_time) at CPU_TIME (in UNIT, ms or us), on one line; FIELDS,
# such as a counter ("floor_ms": 1), after the times.
timed_run() {
  printf '{"name": "%s/real_time", "run_name": "%s/real_time", "run_type": "iteration", ' "$1" "$1"
  printf '"iterations": 10, "real_time": 1, "cpu_time": %s, "time_unit": "%s"%s}' \
    "$2" "$3" "${4:+, $4}"
}

# calls NAME: how many times the stand-in NAME was run.
calls() {
  wc -l 2>/dev/null <"$dir/$1.calls" || echo 0
}

# is_png FILE: FILE begins with the PNG signature.
is_png() {
  [ "$(head -c 8 "$1" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]
}
