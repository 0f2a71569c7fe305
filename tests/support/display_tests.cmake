# mirelight_add_display_test(<name> <target> [LABELS ...])
# Registers a test binary that needs a display: it runs under
# scripts/lib/with-display.sh (Xvfb, metacity, a private D-Bus session, a
# throwaway home). Under the sanitizers:
#  - ThreadSanitizer reads tests/support/tsan.supp, which silences reports
#    inside GLib and GTK (not instrumented, their own locks unseen);
#  - LeakSanitizer is off: GTK, fontconfig and the toolkit's type system keep
#    allocations for the life of the process by design.
function(mirelight_add_display_test name target)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/lib/with-display.sh $<TARGET_FILE:${target}>)
  set_tests_properties(${name} PROPERTIES
    LABELS "display;${ARG_LABELS}"
    TIMEOUT 600
    ENVIRONMENT
      "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan.supp halt_on_error=1;ASAN_OPTIONS=detect_leaks=0")
endfunction()
