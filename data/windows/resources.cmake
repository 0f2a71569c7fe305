# mirelight_windows_resources(<target>)
# Gives the Windows program <target> its resources: a manifest (themed common
# controls, per-monitor DPI awareness), its icon, made from data/icons, and
# its version information. Beside the program, release.nsh hands the same
# version and publisher to the installer (installer.nsi). The files are made
# in the binary folder of the directory that calls it.
function(mirelight_windows_resources target)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(windows_data ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  file(GLOB icon_images CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/icons/mirelight-*.png)
  set(MIRELIGHT_ICON ${CMAKE_CURRENT_BINARY_DIR}/mirelight.ico)
  add_custom_command(
    OUTPUT ${MIRELIGHT_ICON}
    COMMAND ${Python3_EXECUTABLE} ${windows_data}/make_icon.py ${MIRELIGHT_ICON} ${icon_images}
    DEPENDS ${windows_data}/make_icon.py ${icon_images}
    VERBATIM)

  # Windows versions have four numbers; the missing ones are 0.
  set(version_numbers "")
  foreach(part MAJOR MINOR PATCH TWEAK)
    if(PROJECT_VERSION_${part} STREQUAL "")
      list(APPEND version_numbers 0)
    else()
      list(APPEND version_numbers ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  list(JOIN version_numbers "," MIRELIGHT_VERSION_COMMAS)
  list(JOIN version_numbers "." MIRELIGHT_VERSION_4)

  set(MIRELIGHT_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/mirelight.manifest)
  configure_file(${windows_data}/mirelight.manifest.in ${MIRELIGHT_MANIFEST} @ONLY)
  configure_file(${windows_data}/mirelight.rc.in mirelight.rc @ONLY)
  configure_file(${windows_data}/release.nsh.in release.nsh @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/mirelight.rc ${MIRELIGHT_ICON})
  # windres reads these files; CMake does not see its reads.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/mirelight.rc
                              PROPERTIES OBJECT_DEPENDS "${MIRELIGHT_ICON};${MIRELIGHT_MANIFEST}")
endfunction()
