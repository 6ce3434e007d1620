# hm_add_qtest(<name> SOURCES ... LIBS ... LABELS ... [XVFB] [TIMEOUT s])
#
# Builds one Qt Test executable and registers it with CTest. Each test starts
# in an emptied working directory of its own, because the program's file
# names (database, logs, INI files) are relative to the working directory.
# XVFB runs it under xvfb-run for tests that need OpenGL; all others use the
# offscreen platform.
set(HM_FRESH_DIR_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/run-in-fresh-dir.sh)

function(hm_add_qtest name)
  cmake_parse_arguments(T "XVFB" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    HM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    HM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(wd ${CMAKE_CURRENT_BINARY_DIR}/wd/${name})
  if(T_XVFB)
    add_test(NAME ${name}
      COMMAND ${HM_FRESH_DIR_SCRIPT} ${wd} xvfb-run -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:${name}>)
    set(platform "QT_QPA_PLATFORM=xcb")
  else()
    add_test(NAME ${name} COMMAND ${HM_FRESH_DIR_SCRIPT} ${wd} $<TARGET_FILE:${name}>)
    set(platform "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${platform};LANG=C.UTF-8;LC_ALL=C.UTF-8"
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT})
endfunction()
