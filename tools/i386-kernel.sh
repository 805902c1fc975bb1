# Whether this machine's kernel runs i386 programs, asked of the kernel itself:
# it is handed the i386 C library's loader (installed with the 32-bit
# toolchain by tools/setup.sh) to run. No compiler, no temporary file and no
# room on the disk are needed, so a limit or a full, read-only or missing
# TMPDIR cannot change the answer. cmake/i386.cmake asks the same way.
#
# Sourced by bash scripts; qr_i386_kernel prints one word:
#   native   the kernel ran it
#   qemu     the kernel refused it (it cannot run i386 programs)
#   unknown  the loader is not installed (run make setup first)
qr_i386_loader=/lib/ld-linux.so.2

qr_i386_kernel() {
  if [ ! -e "$qr_i386_loader" ]; then
    echo unknown
  elif "$qr_i386_loader" --version >/dev/null 2>&1; then
    echo native
  else
    echo qemu
  fi
}
