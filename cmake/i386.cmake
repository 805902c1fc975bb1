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
# which the setup script installs. The choice is made here once, when the
# build folder is first configured, by asking the kernel to run the i386 C
# library's loader (tools/i386-kernel.sh asks the same way): only "Exec format
# error" sends the programs to the emulator. It is kept in the cache and in
# <build>/i386-mode, where tools/run32 reads it for the build's programs and
# the tests take it for the programs they start. A machine that runs i386
# natively can still take the emulator's road, so that what only shows under
# qemu (its address space, its signal handling) is seen before CI meets it on
# another machine: the qemu presets set QR_I386_NATIVE=OFF, and QR_RUN32=qemu
# in the environment does the same for a first configure (QR_RUN32=native the
# opposite; no other value is taken).
if(NOT DEFINED QR_I386_NATIVE)
  if("$ENV{QR_RUN32}" STREQUAL "qemu")
    set(QR_I386_NATIVE OFF CACHE INTERNAL "")
  elseif("$ENV{QR_RUN32}" STREQUAL "native")
    set(QR_I386_NATIVE ON CACHE INTERNAL "")
  elseif(NOT "$ENV{QR_RUN32}" STREQUAL "")
    message(FATAL_ERROR "QR_RUN32 is native or qemu, not '$ENV{QR_RUN32}'")
  else()
    execute_process(COMMAND bash -c ". '${CMAKE_CURRENT_LIST_DIR}/../tools/i386-kernel.sh' && qr_i386_kernel"
                    OUTPUT_VARIABLE _kernel ERROR_VARIABLE _why OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_STRIP_TRAILING_WHITESPACE)
    if(_kernel STREQUAL "native")
      set(QR_I386_NATIVE ON CACHE INTERNAL "")
    elseif(_kernel STREQUAL "qemu")
      set(QR_I386_NATIVE OFF CACHE INTERNAL "")
    else()
      message(FATAL_ERROR "cannot tell whether the kernel runs i386 programs: ${_why}; or configure with "
                          "-DQR_I386_NATIVE=ON or OFF")
    endif()
  endif()
endif()
if(NOT QR_I386_NATIVE)
  find_program(QR_QEMU_I386 qemu-i386)
  if(NOT QR_QEMU_I386)
    message(FATAL_ERROR "the i386 programs of this build run under qemu-i386 (the kernel cannot run them, or "
                        "the preset asks for the emulator), which is not installed: run make setup "
                        "(QR_QEMU=1 bash tools/setup.sh for the qemu presets)")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-i386.sh)
  set(QR_RUN32_MODE qemu)
else()
  set(QR_RUN32_MODE native)
endif()
if(NOT CMAKE_IN_TRY_COMPILE)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/i386-mode CONTENT "${QR_RUN32_MODE}\n")
endif()
