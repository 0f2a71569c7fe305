# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix thread
# model, so that std::thread and std::mutex exist). Libraries and headers are
# looked up only in the mingw-w64 tree and in the prefix of the cross-built
# image libraries (MIRELIGHT_WINDOWS_PREFIX, build/windows-libraries/prefix
# unless given); programs are the build machine's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT MIRELIGHT_WINDOWS_PREFIX)
  set(MIRELIGHT_WINDOWS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../../build/windows-libraries/prefix")
endif()
get_filename_component(MIRELIGHT_WINDOWS_PREFIX "${MIRELIGHT_WINDOWS_PREFIX}" ABSOLUTE)
# Try-compile projects run this file again and need the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MIRELIGHT_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${MIRELIGHT_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the cross-built libraries' .pc files and
# mingw-w64's, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${MIRELIGHT_WINDOWS_PREFIX}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# The compiler's own folders are never named on its command line.
set(ENV{PKG_CONFIG_SYSTEM_INCLUDE_PATH} /usr/x86_64-w64-mingw32/include)
set(ENV{PKG_CONFIG_SYSTEM_LIBRARY_PATH} /usr/x86_64-w64-mingw32/lib)

# Prefer static archives; the programs carry their C and C++ runtimes and the
# thread library inside them, so that no DLL but the system's is needed. The
# linker leaves out the time of linking, so that the same sources give the
# same programs.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# Tests and tools run under Wine, started by scripts/lib/wine.sh, which keeps
# the Linux side's addresses from being randomised into the ones Wine needs.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/lib/wine.sh)
