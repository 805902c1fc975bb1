# Builds everything for 32-bit x86: the driver's records are laid out for
# 4-byte pointers and handles. -m32 is added as a compile and link option so
# that a CMAKE_CXX_FLAGS given on the command line cannot drop it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
add_compile_options(-m32)
# Doubles are computed in double precision, as the driver's arithmetic
# expects, whatever the optimisation level: SSE2 arithmetic, not the x87's
# 80-bit registers.
add_compile_options(-msse2 -mfpmath=sse)
add_link_options(-m32)

# Some x86-64 kernels are built without 32-bit support; there the i386
# programs (tests, tools, benchmarks) run under qemu's user-mode emulator,
# which the setup script installs. A machine that runs i386 natively can still
# take the emulator's road, so that what only shows under qemu (its address
# space, its signal handling) is seen before CI meets it on another machine:
# the qemu presets set QR_I386_NATIVE=OFF, and QR_RUN32=qemu in the
# environment does the same for a first configure (tools/run32 honours it too).
if(NOT DEFINED QR_I386_NATIVE AND "$ENV{QR_RUN32}" STREQUAL "qemu")
  set(QR_I386_NATIVE OFF CACHE INTERNAL "")
endif()
if(NOT DEFINED QR_I386_NATIVE)
  set(_probe "${CMAKE_BINARY_DIR}/qr-i386-probe")
  execute_process(
    COMMAND sh -c "printf 'int main(void){return 0;}' | cc -m32 -x c - -o '${_probe}' && '${_probe}'"
    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
  if(_rc EQUAL 0)
    set(QR_I386_NATIVE ON CACHE INTERNAL "")
  else()
    set(QR_I386_NATIVE OFF CACHE INTERNAL "")
  endif()
endif()
if(NOT QR_I386_NATIVE)
  find_program(QR_QEMU_I386 qemu-i386 REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-i386.sh)
endif()
