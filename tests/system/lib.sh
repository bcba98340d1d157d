# What the checks of whole programs, builds and packages (tests/system/check_*.sh) share, sourced
# by each once its arguments are read; a check that names itself in its messages sets check_name
# before:
#   check_name="windows executable"
#   . "$(dirname "$0")/lib.sh"
# - fail MESSAGE: says "CHECK_NAME: FAILED: MESSAGE" (or "FAILED: MESSAGE") on standard error and
#   ends the check with status 1: what comes after a failed step would only fail with it;
# - need_file FILE: fails with "no FILE" where FILE is not a file.

fail() {
  echo "${check_name:+$check_name: }FAILED: $*" >&2
  exit 1
}

need_file() {
  [ -f "$1" ] || fail "no $1"
}
