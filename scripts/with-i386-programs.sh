#!/usr/bin/env bash
# Usage: with-i386-programs.sh COMMAND [ARG...]
# Runs COMMAND where 32-bit x86 (i386) programs run, as the 32-bit Wine loader needs. A static
# i386 program that only exits with status 42, assembled and linked here, tells whether they run
# already: natively (some kernels are built or booted without it), or through a binfmt_misc entry
# registered before this run, which is used and left alone. Where they do not, root can have them
# emulated: this script installs qemu-user-static, mounts binfmt_misc if it is not mounted, and
# registers qemu-i386-static for i386 ELF programs under a name of its own,
# sortbench-qemu-i386-PID, for COMMAND's run only: on the way out, passed or failed (Ctrl+C and
# TERM included), the entry is removed, and binfmt_misc unmounted if this run mounted it.
# Ends with COMMAND's status; where 32-bit programs cannot be made to run (no root, no
# binfmt_misc), it writes why to build/i386-programs-cannot-run.txt and standard error, runs
# nothing and ends with status 77 (the test command fails then, unless told to skip those runs).
set -euo pipefail
cd "$(dirname "$0")/.."
reason_file=build/i386-programs-cannot-run.txt
mkdir -p build
rm -f "$reason_file"

binfmt_dir=/proc/sys/fs/binfmt_misc
binfmt_entry=    # the entry this run registered
binfmt_mounted=  # yes when this run mounted binfmt_misc
probe_dir=

# The entry removed; binfmt_misc unmounted if this run mounted it and nothing else registered an
# entry meanwhile.
forget_emulator() {
  if [ -n "$binfmt_entry" ] && [ -e "$binfmt_dir/$binfmt_entry" ]; then
    echo -1 >"$binfmt_dir/$binfmt_entry" || echo "i386: could not remove $binfmt_dir/$binfmt_entry" >&2
  fi
  binfmt_entry=
  local file others=no
  for file in "$binfmt_dir"/*; do
    case ${file##*/} in register | status) ;; *) others=yes ;; esac
  done
  if [ "$binfmt_mounted" = yes ] && [ "$others" = no ]; then
    umount "$binfmt_dir" || echo "i386: could not unmount $binfmt_dir" >&2
  fi
  binfmt_mounted=
}
on_exit() {
  forget_emulator
  [ -z "$probe_dir" ] || rm -rf "$probe_dir"
}
trap on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

cannot_run() {
  echo "$*" >"$reason_file"
  echo "i386: 32-bit programs cannot run: $*" >&2
  exit 77
}

# The probe lives in the build folder, not in /tmp, which may be mounted without the right to run
# programs.
probe_dir=build/i386-probe-$$
mkdir -p "$probe_dir"
command -v as >/dev/null && command -v ld >/dev/null || bash scripts/ensure-packages.sh binutils
printf '.globl _start\n_start:\n  movl $1, %%eax\n  movl $42, %%ebx\n  int $0x80\n' >"$probe_dir/exit42.s"
as --32 -o "$probe_dir/exit42.o" "$probe_dir/exit42.s"
ld -m elf_i386 -o "$probe_dir/exit42" "$probe_dir/exit42.o"
run_probe() {  # sets probe_status and probe_error
  probe_status=0
  probe_error=$("$probe_dir/exit42" 2>&1) || probe_status=$?
}

run_probe
if [ "$probe_status" -eq 42 ]; then
  echo "i386: 32-bit programs run here already (natively, or through a binfmt_misc entry registered before this run)"
else
  why=${probe_error##*: }
  why="this kernel does not run 32-bit programs (a static i386 program gave: ${why:-status $probe_status})"
  [ "$(id -u)" -eq 0 ] || cannot_run "$why, and only root can register an emulator for them"
  bash scripts/ensure-packages.sh qemu-user-static
  qemu_i386=$(command -v qemu-i386-static) || cannot_run "qemu-user-static has no qemu-i386-static"
  if ! mountpoint -q "$binfmt_dir"; then
    mount_error=$(mount -t binfmt_misc binfmt_misc "$binfmt_dir" 2>&1) ||
      cannot_run "$why, and binfmt_misc cannot be mounted on $binfmt_dir: $mount_error"
    binfmt_mounted=yes
  fi
  # The ELF header of an i386 program, executable or shared (type 2 or 3), as the emulator
  # packages register it. F: the kernel opens the emulator now, so it is found from any mount
  # namespace or chroot a Wine process may run in.
  entry=sortbench-qemu-i386-$$
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  register_error=$( (echo ":$entry:M::$magic:$mask:$qemu_i386:F" >"$binfmt_dir/register") 2>&1) ||
    cannot_run "$why, and $qemu_i386 cannot be registered with binfmt_misc: ${register_error##*: }"
  binfmt_entry=$entry
  run_probe
  [ "$probe_status" -eq 42 ] ||
    cannot_run "$why, and with $qemu_i386 registered it gave status $probe_status: ${probe_error:-no message}"
  echo "i386: 32-bit programs run emulated: $qemu_i386, binfmt_misc entry $entry, registered for this run only"
fi
rm -rf "$probe_dir"
probe_dir=

status=0
"$@" || status=$?
# 77 says "could not run" to the caller; COMMAND ending so is a failure of its own.
[ "$status" -eq 77 ] && status=1
exit "$status"
