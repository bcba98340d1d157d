#!/usr/bin/env bash
# Usage: ensure-packages.sh PACKAGE...
# Installs, with apt-get, those of the given Debian packages that are not installed yet.
#
# Everything this step and the package tools print goes to standard error: the scripts that call
# it keep standard output for what they produce (run-benchmark.sh's is the benchmark's own output).
set -euo pipefail
exec 1>&2

missing=()
for pkg in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Waits for another install on the machine to finish instead of failing on its lock.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${wait_for_lock[@]}" update -qq
$sudo apt-get "${wait_for_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
