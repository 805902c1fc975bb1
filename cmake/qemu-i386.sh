#!/bin/sh
# Runs an i386 program under qemu's user-mode emulator. LeakSanitizer stops
# the world with ptrace, which qemu-user cannot do, so a sanitized program
# would hang at exit: leak checks are switched off here unless asked for.
case ":${ASAN_OPTIONS:-}:" in
  *:detect_leaks=*) ;;
  *) ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" ;;
esac
export ASAN_OPTIONS
exec qemu-i386 "$@"
