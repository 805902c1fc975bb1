#!/bin/sh
# Runs an i386 program under qemu's user-mode emulator.
#
# Address space: on a 64-bit host qemu-i386 hands the guest the whole 4 GB and
# places large mappings above 0xc0000000. The sanitizers' i386 runtime takes
# user memory to end at 0xbfffffff (the guest's uname says i686), so a large
# block mapped up there fails AddrIsInMem and the run stops on a CHECK inside
# the allocator. A cap of exactly 3 GB is not enough either: a block that ends
# at 0xc0000000 trips the same check when it is unmapped. Reserving
# 0xbf000000 bytes keeps every mapping inside the sanitizer's memory; plain
# programs do not mind. Tests, tools, benchmarks and fuzz targets all come
# through here, so they share the cap.
#
# LeakSanitizer stops the world with ptrace, which qemu-user cannot do, so a
# sanitized program would hang at exit: leak checks are switched off here
# unless asked for.
: "${QEMU_RESERVED_VA:=0xbf000000}"
export QEMU_RESERVED_VA
case ":${ASAN_OPTIONS:-}:" in
  *:detect_leaks=*) ;;
  *) ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" ;;
esac
export ASAN_OPTIONS
if ! command -v qemu-i386 >/dev/null 2>&1; then
  echo "qemu-i386.sh: qemu-i386 is not installed: run make setup (QR_QEMU=1 bash tools/setup.sh for the qemu presets)" >&2
  exit 127
fi
exec qemu-i386 "$@"
