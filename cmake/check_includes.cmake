# Fails when a directory includes what its role forbids. Run by ctest as
#   cmake -DROOT=<source tree> -P check_includes.cmake
#
#   processing/       the pixel computations: nothing of the platform layer,
#                     loading/ or app/, and no toolkit header.
#   platform/images/  system-neutral: no toolkit header, nothing of a system's
#                     folder and none of the contracts that a system implements
#                     (the images sit below the system and never call it).
#   platform/*.h      the contracts: no toolkit or POSIX header, nothing of
#                     platform/images/ or a system's folder.
#   loading/, app/    only the contracts: no toolkit header and nothing of
#                     platform/images/ or a system's folder.
#   tests/processing/, tests/platform/images/
#                     what their targets see: the tests link no toolkit.
set(toolkit "<(gtk|gdk|gdk-pixbuf|glib|gio|cairo|pango|X11)/|<(glib|cairo|windows)\\.h>")
set(posix "<(unistd|pthread|fcntl|dirent)\\.h>|<sys/")
set(system_folder "\"platform/gtk/")
set(implementations "\"platform/(images|gtk)/")
set(system_contracts "\"platform/(desktop|display|threads|files|picture)\\.h\"")
set(above_processing "\"(platform|loading|app)/")

set(failures "")
function(check glob forbidden)
  file(GLOB_RECURSE files ${ROOT}/${glob})
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(line MATCHES "${forbidden}")
        file(RELATIVE_PATH name ${ROOT} ${file})
        list(APPEND failures "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

foreach(ext h cpp)
  check("processing/*.${ext}" "${toolkit}|${above_processing}")
  check("platform/images/*.${ext}" "${toolkit}|${system_folder}|${system_contracts}")
  check("loading/*.${ext}" "${toolkit}|${implementations}")
  check("app/*.${ext}" "${toolkit}|${implementations}")
  check("tests/processing/*.${ext}" "${toolkit}|${above_processing}")
  check("tests/platform/images/*.${ext}" "${toolkit}|${system_folder}|${system_contracts}")
endforeach()
file(GLOB contracts ${ROOT}/platform/*.h)
foreach(file IN LISTS contracts)
  file(RELATIVE_PATH name ${ROOT} ${file})
  check("${name}" "${toolkit}|${posix}|${implementations}")
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Includes that the layout forbids:\n  ${text}")
endif()
