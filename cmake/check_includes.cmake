cmake_minimum_required(VERSION 3.25)
# Fails when a directory includes what its role forbids. Run by ctest as
#   cmake -DROOT=<source tree> -P check_includes.cmake
#
#   processing/       the pixel computations: nothing of the platform layer,
#                     loading/ or app/, and no toolkit or Win32 header; only
#                     the Win32 page mapping and available-memory query
#                     (page_mapping_win32.cpp, available_memory_win32.cpp)
#                     see the system's memory calls.
#   platform/images/  system-neutral: no toolkit or Win32 header, nothing of a
#                     system's folder and none of the contracts that a system
#                     implements (the images sit below the system and never
#                     call it).
#   platform/desktop_helpers/
#                     the arithmetic every desktop shares: no toolkit, Win32
#                     or POSIX header and nothing of the platform layer, its
#                     contracts or the floors above.
#   platform/posix/   the POSIX threads and files: no toolkit or Win32 header
#                     and nothing of platform/gtk/, platform/win32/ or
#                     platform/fake/.
#   platform/gtk/     no Win32 header and nothing of platform/win32/ or
#                     platform/fake/.
#   platform/win32/   no toolkit header and nothing of platform/gtk/,
#                     platform/posix/ or platform/fake/.
#   platform/fake/    the fake desktop: no toolkit, Win32 or POSIX header and
#                     nothing of a system's folder (it sees the real threads
#                     and files through their contracts only).
#   platform/*.h      the contracts: no toolkit, Win32 or POSIX header,
#                     nothing of platform/images/ or a system's folder.
#   loading/, app/    only the contracts: no toolkit or Win32 header and
#                     nothing of platform/images/ or a system's folder.
#   tests/app/        the front end's tests: only the contracts, app/, the
#                     fake's test header (platform/fake/fake_desktop.h) and
#                     tests/support; no toolkit or Win32 header and nothing
#                     of platform/images/, loading/ or a system's folder.
#   tests/processing/, tests/platform/images/, tests/platform/desktop_helpers/
#                     what their targets see: the tests link no toolkit.
#   tests/loading/    the loading routes' tests: the contracts (and processing/
#                     below them), loading/ and tests/support; no toolkit,
#                     Win32 or POSIX header and nothing of a system's folder; nothing of
#                     platform/images/ either, but in the picture fallback's
#                     tests (picture_fallback_test.cpp), which set the load's
#                     budget (load_budget.h).
#   tests/platform/posix/, tests/platform/fake/
#                     as the folders they test.
#   tests/platform/gtk/, tests/platform/win32/, tests/e2e/windows/
#                     one system's tests and tools: the other's headers never.
#   tests/platform/desktop_contract_test.cpp
#                     every implementation of the desktop layer runs it: the
#                     contracts' calls only, no toolkit, Win32 or POSIX header,
#                     nothing of platform/images/ or a system's folder, and
#                     none of the tests' tools that look at one system's
#                     windows (tests/support/x_window.h, tests/platform/win32/).
#   bench/            the benchmarks of both systems: no toolkit or Win32
#                     header and nothing of a system's folder, but in the
#                     Win32 child-process file (child_process_win32.cpp),
#                     which sees no toolkit and nothing of platform/gtk/;
#                     POSIX headers only in the POSIX child-process file and
#                     the Linux-only processing bench.
# Win32 headers appear nowhere but in platform/win32/, the Windows tests and
# tools named above, the two Win32 memory files of processing/ and the Win32
# child-process file of bench/.
set(toolkit "<(gtk|gdk|gdk-pixbuf|glib|gio|cairo|pango|X11)/|<(glib|cairo)\\.h>|<wayland-")
set(win32 "<([Ww]indows|[Ww]indowsx|win[a-z0-9]+|commctrl|commdlg|shellapi|shlobj|shlwapi|shobjidl|ole2|olectl|oleauto|objbase|objidl|ocidl|unknwn|wincodec|knownfolders|[a-z]+api)\\.h>")
set(posix "<(unistd|pthread|fcntl|dirent)\\.h>|<sys/")
set(system_folder "\"platform/(gtk|win32|posix|fake)/")
set(implementations "\"platform/(images|desktop_helpers|gtk|win32|posix|fake)/")
set(system_contracts "\"platform/(desktop|display|threads|files|picture)\\.h\"")
set(above_processing "\"(platform|loading|app)/")

set(failures "")
# check(<glob> <forbidden regex> [<file that is exempt>...]); an include that
# also matches `allowed` (empty: none) passes.
set(allowed "")
function(check glob forbidden)
  file(GLOB_RECURSE files ${ROOT}/${glob})
  foreach(file IN LISTS files)
    file(RELATIVE_PATH name ${ROOT} ${file})
    if(name IN_LIST ARGN)
      continue()
    endif()
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(line MATCHES "${forbidden}" AND NOT (allowed AND line MATCHES "${allowed}"))
        list(APPEND failures "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(win32_memory processing/page_mapping_win32.cpp processing/available_memory_win32.cpp)
set(win32_bench bench/child_process_win32.cpp)
set(posix_bench bench/child_process_posix.cpp bench/processing_bench.cpp)
set(budget_tests tests/loading/picture_fallback_test.cpp)
foreach(ext h cpp)
  check("processing/*.${ext}" "${toolkit}|${win32}|${above_processing}" ${win32_memory})
  check("platform/images/*.${ext}" "${toolkit}|${win32}|${system_folder}|${system_contracts}")
  check("platform/posix/*.${ext}" "${toolkit}|${win32}|\"platform/(gtk|win32|fake)/")
  check("platform/gtk/*.${ext}" "${win32}|\"platform/(win32|fake)/")
  check("platform/win32/*.${ext}" "${toolkit}|\"platform/(gtk|posix|fake)/")
  check("platform/fake/*.${ext}" "${toolkit}|${win32}|${posix}|\"platform/(gtk|win32|posix)/")
  check("loading/*.${ext}" "${toolkit}|${win32}|${implementations}")
  check("app/*.${ext}" "${toolkit}|${win32}|${implementations}")
  check("tests/processing/*.${ext}" "${toolkit}|${win32}|${above_processing}")
  check("tests/platform/images/*.${ext}" "${toolkit}|${win32}|${system_folder}|${system_contracts}")
  set(allowed "\"platform/desktop_helpers/")
  check("platform/desktop_helpers/*.${ext}" "${toolkit}|${win32}|${posix}|${above_processing}|\"processing/")
  check("tests/platform/desktop_helpers/*.${ext}" "${toolkit}|${win32}|${posix}|${above_processing}|\"processing/")
  set(allowed "")
  check("tests/loading/*.${ext}" "${toolkit}|${win32}|${posix}|${system_folder}")
  check("tests/loading/*.${ext}" "\"platform/images/" ${budget_tests})
  check("tests/platform/posix/*.${ext}" "${toolkit}|${win32}|\"platform/(gtk|win32|fake)/")
  check("tests/platform/fake/*.${ext}" "${toolkit}|${win32}|${posix}|\"platform/(gtk|win32|posix)/")
  check("tests/platform/gtk/*.${ext}" "${win32}|\"platform/(win32|fake)/")
  check("tests/platform/win32/*.${ext}" "${toolkit}|\"platform/(gtk|posix|fake)/")
  check("tests/e2e/windows/*.${ext}" "${toolkit}|\"platform/gtk/")
  check("bench/*.${ext}" "${toolkit}|${win32}|${system_folder}" ${win32_bench})
  check("bench/*.${ext}" "${posix}" ${win32_bench} ${posix_bench})
endforeach()
set(allowed "\"platform/fake/fake_desktop\\.h\"")
foreach(ext h cpp)
  check("tests/app/*.${ext}" "${toolkit}|${win32}|${implementations}|\"loading/")
endforeach()
set(allowed "")
check("${win32_bench}" "${toolkit}|\"platform/gtk/")
check("tests/platform/desktop_contract_test.cpp"
      "${toolkit}|${win32}|${posix}|${implementations}|\"tests/(support/x_window|platform/win32/)")
foreach(name IN LISTS win32_memory)
  check("${name}" "${toolkit}|${above_processing}")
endforeach()
file(GLOB contracts ${ROOT}/platform/*.h)
foreach(file IN LISTS contracts)
  file(RELATIVE_PATH name ${ROOT} ${file})
  check("${name}" "${toolkit}|${win32}|${posix}|${implementations}")
endforeach()

# Everywhere else: no Win32 header.
foreach(ext h cpp)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/*.${ext})
  foreach(name IN LISTS sources)
    if(NOT name MATCHES "^(build|out|platform/win32|tests/platform/win32|tests/e2e/windows)/"
       AND NOT name IN_LIST win32_memory AND NOT name IN_LIST win32_bench)
      check("${name}" "${win32}")
    endif()
  endforeach()
endforeach()

if(failures)
  list(REMOVE_DUPLICATES failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Includes that the layout forbids:\n  ${text}")
endif()
