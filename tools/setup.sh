#!/usr/bin/env bash
# Installs what a fresh machine needs to build and test the project: the i386
# architecture, the 32-bit toolchain, Ninja, the i386 test libraries, the
# i386 zlib (qrpage's PNG pictures), ccache (the second build of the tests'
# own code takes the first one's objects: qr_test_code in CMakeLists.txt)
# and, on kernels that cannot run i386 programs, qemu's user-mode emulator.
# Quiet and quick when everything is already there.
set -euo pipefail

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=0

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

install() {
  echo "setup: installing $*" >&2
  if [ $updated -eq 0 ]; then
    $SUDO apt-get update -qq >/dev/null
    updated=1
  fi
  $SUDO apt-get install -y -qq "$@" >/dev/null
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
need=()
for p in g++-multilib ninja-build ccache libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386 zlib1g-dev:i386; do
  installed "$p" || need+=("$p")
done
[ ${#need[@]} -eq 0 ] || install "${need[@]}"

# The fuzz targets (tools/fuzz.sh) need clang and its i386 sanitizer and
# libFuzzer runtimes; only asked for by that script.
if [ -n "${QR_FUZZ_SETUP:-}" ]; then
  need=()
  for p in clang libclang-rt-14-dev; do
    installed "$p" || need+=("$p")
  done
  [ ${#need[@]} -eq 0 ] || install "${need[@]}"
fi

# Kernels without 32-bit support run the i386 programs under qemu-user. The
# kernel is asked with the i386 C library's loader, installed with the 32-bit
# toolchain above (tools/i386-kernel.sh: no compiler, temporary file or room
# on the disk needed). QR_QEMU=1 installs it anyway, for the qemu presets on a
# machine that runs i386 natively.
. "$(dirname "$0")/i386-kernel.sh"
kernel=$(qr_i386_kernel)
if [ "$kernel" = unknown ]; then
  echo "setup: cannot tell whether the kernel runs i386 programs (above)" >&2
  exit 1
fi
if [ -n "${QR_QEMU:-}" ] || [ "$kernel" = qemu ]; then
  command -v qemu-i386 >/dev/null || install qemu-user
fi
