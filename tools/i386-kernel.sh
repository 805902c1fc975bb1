# Whether this machine's kernel runs i386 programs, asked of the kernel itself:
# it is handed the i386 C library's loader (installed with the 32-bit
# toolchain by tools/setup.sh) to run. No compiler, no temporary file and no
# room on the disk are needed, so a limit or a full, read-only or missing
# TMPDIR cannot change the answer; only the kernel's "Exec format error"
# means it cannot. tools/setup.sh, cmake/i386.cmake and tools/run32 all ask
# through qr_i386_kernel.
#
# Sourced by bash; qr_i386_kernel prints one word:
#   native   the kernel ran it
#   qemu     the kernel refused it as a format it cannot run
#   unknown  anything else (the loader missing, say), with the reason on
#            standard error
qr_i386_loader=/lib/ld-linux.so.2

qr_i386_kernel() {
  local said
  if [ ! -e "$qr_i386_loader" ]; then
    echo "the i386 C library's loader $qr_i386_loader is not installed: run make setup" >&2
    echo unknown
  elif said=$(LC_ALL=C "$qr_i386_loader" --version 2>&1 >/dev/null); then
    echo native
  elif [[ $said == *"Exec format error"* ]]; then
    echo qemu
  else
    echo "cannot run $qr_i386_loader: ${said:-no reason given}" >&2
    echo unknown
  fi
}
