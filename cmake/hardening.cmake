# The program reads files from anywhere, so every Linux build but a debug one
# is hardened as Debian's own packages are: with the flags of dpkg-buildflags,
# every hardening feature on (Debian 12 leaves bind-now off by default),
# handed to CMake as debhelper hands them (the build type's flags come after
# them and still pick the optimisation). The debug builds are the sanitizer
# and fuzzing ones: fortify needs an optimised build and gets in the way of
# AddressSanitizer. Run in the source directory, dpkg-buildflags also maps
# the checkout's path out of the binary, which then does not depend on where
# it was built.
if(NOT WIN32 AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  find_program(MIRELIGHT_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(flags CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${MIRELIGHT_DPKG_BUILDFLAGS} --get ${flags}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE debian_${flags} OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  string(PREPEND CMAKE_C_FLAGS "${debian_CPPFLAGS} ${debian_CFLAGS} ")
  string(PREPEND CMAKE_CXX_FLAGS "${debian_CPPFLAGS} ${debian_CXXFLAGS} ")
  string(PREPEND CMAKE_EXE_LINKER_FLAGS "${debian_LDFLAGS} ")
endif()
