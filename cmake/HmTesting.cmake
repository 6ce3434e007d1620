# hm_add_qtest(<name> SOURCES ... LIBS ... LABELS ... [XVFB] [WAITS] [TIMEOUT s] [REAL_TIMEOUT s])
#
# Builds one Qt Test executable and registers it with CTest. Each test starts
# in an emptied working directory of its own, because the program's file
# names (database, logs, INI files) are relative to the working directory.
# XVFB runs it under xvfb-run for tests that need OpenGL; all others use the
# offscreen platform.
# WAITS marks a program that spends its time waiting for simulated
# instruments in real time (answers, slots, outages), a third of a core at
# most (measured 10 to 35 %): it takes one of CTest's processor slots, any other program a whole
# core's worth (HM_TEST_SLOTS_PER_CORE). scripts/test.sh gives CTest that
# many slots a core, so that on a machine of two cores the waiting programs
# run side by side while no more computing ones run than there are cores.
set(HM_TEST_SLOTS_PER_CORE 4)
set(HM_FRESH_DIR_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/run-in-fresh-dir.sh)

# Two precompiled headers serve every test program: one for the instrument
# layer (Qt Core, Network, SerialPort, Test) and one for the layers with
# widgets. GCC takes a precompiled header only where the Qt modules (their
# QT_*_LIB macros) are the same, hence one per group.
file(WRITE ${CMAKE_BINARY_DIR}/hm_pch_anchor.cpp "// Compiles the tests' precompiled headers.\n")
add_library(hm_pch_tests_core OBJECT ${CMAKE_BINARY_DIR}/hm_pch_anchor.cpp)
target_link_libraries(hm_pch_tests_core PRIVATE hm_instruments Qt5::Test)
target_precompile_headers(hm_pch_tests_core PRIVATE ${HM_PCH_CORE} <QtTest>)
if(TARGET hm_core)
  add_library(hm_pch_tests_widgets OBJECT ${CMAKE_BINARY_DIR}/hm_pch_anchor.cpp)
  target_link_libraries(hm_pch_tests_widgets PRIVATE hm_core Qt5::Test)
  target_precompile_headers(hm_pch_tests_widgets PRIVATE ${HM_PCH_WIDGETS} <QtTest>)
endif()
# The longest tests start first, so that a parallel run does not end on one
# of them alone. CTest orders by the times of the last run once it has one;
# a new build folder has none.
set(HM_LONG_TESTS tst_OnlineRun tst_Layout tst_CalibrationRun tst_ChannelConfig tst_CriteriaFluke15XX
  tst_Login tst_CalibrationReportPages tst_Startup tst_CalibrationReportPDF tst_UserPages tst_LoginUser
  tst_ToolUsers tst_MainWindow tst_Collection7732B tst_FieldRmhb tst_AcquisitionDevice tst_Layout3D
  tst_OnlineLinkDrop tst_DriftingTimer tst_RestartedTimer tst_HeldStart tst_RunInstrumentSetUp tst_OnlineResume)
set(HM_WIDGET_LAYERS hm_core hm_testsupport hm_registers hm_verification hm_reports hm_calibration hm_app)

# Registers program `target` with CTest as test `name`, running only the
# test functions given after the flags (all when none are).
function(hm_register_qtest name target T_TIMEOUT T_REAL_TIMEOUT T_LABELS T_XVFB T_WAITS)
  set(functions ${ARGN})
  set(wd ${CMAKE_CURRENT_BINARY_DIR}/wd/${name})
  # Two limits stop a program that does not end (run-in-fresh-dir.sh), each
  # with a message that names it. TIMEOUT bounds the time it could run, which
  # a crowded machine does not shorten: a hang stops as soon there as on a
  # quiet one. REAL_TIMEOUT bounds real time, so that one hang on a crowded
  # machine cannot take the whole run's budget (tests/README.md, "Waits"):
  # given, to a program that runs for minutes, as about three times the
  # longest it took on two cores beside four busy loops. CTest's
  # timeout and Qt Test's per function are only the last resort should the
  # script itself fail: a minute later.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  if(NOT T_REAL_TIMEOUT)
    set(T_REAL_TIMEOUT 900)
  endif()
  math(EXPR overall "${T_REAL_TIMEOUT} + 60")
  set(limit --unstarved-limit ${T_TIMEOUT} --real-limit ${T_REAL_TIMEOUT})
  if(T_XVFB)
    add_test(NAME ${name}
      COMMAND ${HM_FRESH_DIR_SCRIPT} ${wd} ${limit} xvfb-run -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:${target}> ${functions})
    set(platform "QT_QPA_PLATFORM=xcb")
  else()
    add_test(NAME ${name} COMMAND ${HM_FRESH_DIR_SCRIPT} ${wd} ${limit} $<TARGET_FILE:${target}> ${functions})
    set(platform "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${platform};LANG=C.UTF-8;LC_ALL=C.UTF-8;QTEST_FUNCTION_TIMEOUT=${overall}000"
    LABELS "${T_LABELS}"
    TIMEOUT ${overall})
  if(T_WAITS)
    set_tests_properties(${name} PROPERTIES PROCESSORS 1)
  else()
    set_tests_properties(${name} PROPERTIES PROCESSORS ${HM_TEST_SLOTS_PER_CORE})
  endif()
  if(name IN_LIST HM_LONG_TESTS OR target IN_LIST HM_LONG_TESTS)
    set_tests_properties(${name} PROPERTIES COST 100)
  endif()
endfunction()

# The test functions (private slots) of Qt Test program `name`, read from
# the first of its sources that declares them, into `out`: every slot but the
# _data ones and Qt Test's own init/cleanup.
function(hm_qtest_functions name sources out)
  set(functions "")
  foreach(src ${sources})
    get_filename_component(path ${src} ABSOLUTE)
    if(NOT path MATCHES "\\.cpp$" OR NOT EXISTS ${path})
      continue()
    endif()
    file(READ ${path} text)
    string(FIND "${text}" "class ${name} " at)
    if(at LESS 0)
      continue()
    endif()
    string(SUBSTRING "${text}" ${at} -1 text)
    string(FIND "${text}" "private slots:" at)
    if(at LESS 0)
      continue()
    endif()
    string(SUBSTRING "${text}" ${at} -1 text)
    string(FIND "${text}" "\nprivate:" end)
    if(end GREATER 0)
      string(SUBSTRING "${text}" 0 ${end} text)
    endif()
    string(REGEX MATCHALL "void [A-Za-z0-9_]+\\(\\)" slots "${text}")
    foreach(slot ${slots})
      string(REGEX REPLACE "void ([A-Za-z0-9_]+)\\(\\)" "\\1" slot "${slot}")
      if(NOT slot MATCHES "_data$" AND NOT slot MATCHES "^(init|cleanup|initTestCase|cleanupTestCase)$")
        list(APPEND functions ${slot})
      endif()
    endforeach()
    # A function added or removed there changes the parts.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    break()
  endforeach()
  set(${out} ${functions} PARENT_SCOPE)
endfunction()

function(hm_add_qtest name)
  cmake_parse_arguments(T "XVFB;WAITS" "TIMEOUT;REAL_TIMEOUT" "SOURCES;LIBS;LABELS;PARTS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  # The database tests (Core and Sql only) are few and small: no header.
  set(pch "")
  if(T_LIBS MATCHES "hm_instrument")
    set(pch hm_pch_tests_core)
  endif()
  foreach(lib ${T_LIBS})
    if(lib IN_LIST HM_WIDGET_LAYERS)
      set(pch hm_pch_tests_widgets)
    endif()
  endforeach()
  # Any page may show its texts in English: a test of one, built alone, needs
  # the translations built beside it.
  if(pch STREQUAL "hm_pch_tests_widgets" AND TARGET hm_translations)
    add_dependencies(${name} hm_translations)
  endif()
  if(pch)
    target_precompile_headers(${name} REUSE_FROM ${pch})
    # The tests include their own .moc, which leaves the generated moc file
    # empty; with the header it would still take seconds to compile.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  # Every test may wait in time its threads could run (UnstarvedWaits.h).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    HM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    HM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(T_PARTS)
    # A program of several long functions runs as several tests, each its
    # own functions in a folder of its own, so that they run side by side.
    # A part of "*" runs every function no other part names; without one,
    # each function must be named in a part, or it would never run.
    hm_qtest_functions(${name} "${T_SOURCES}" all)
    set(named "")
    set(rest "")
    set(suffixes "")
    foreach(part ${T_PARTS})
      string(REPLACE ":" ";" spec ${part})
      list(POP_FRONT spec suffix)
      string(REPLACE "," ";" functions "${spec}")
      list(APPEND suffixes ${suffix})
      set(functions_${suffix} ${functions})
      if(functions STREQUAL "*")
        set(rest ${suffix})
      else()
        list(APPEND named ${functions})
      endif()
    endforeach()
    set(left ${all})
    if(named)
      list(REMOVE_ITEM left ${named})
    endif()
    if(NOT rest AND left)
      message(FATAL_ERROR "${name}: ${left} named in no part of PARTS")
    endif()
    if(rest AND NOT left)
      message(FATAL_ERROR "${name}: the part ${rest} (\"*\") is left no function")
    endif()
    foreach(suffix ${suffixes})
      set(functions ${functions_${suffix}})
      if(functions STREQUAL "*")
        set(functions ${left})
      endif()
      hm_register_qtest(${name}_${suffix} ${name} "${T_TIMEOUT}" "${T_REAL_TIMEOUT}" "${T_LABELS}" "${T_XVFB}" "${T_WAITS}" ${functions})
    endforeach()
  else()
    hm_register_qtest(${name} ${name} "${T_TIMEOUT}" "${T_REAL_TIMEOUT}" "${T_LABELS}" "${T_XVFB}" "${T_WAITS}")
  endif()
  # Built with -fsanitize=thread (tests/README.md): Qt's mutexes made visible
  # to the sanitizer, and what happens wholly inside Qt suppressed.
  if(CMAKE_CXX_FLAGS MATCHES "sanitize=thread")
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TsanQtMutex.cpp)
    # Replaces Qt's mutex functions: it must see no Qt header before its own.
    set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/support/TsanQtMutex.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    target_link_libraries(${name} PRIVATE dl)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan-qt.supp halt_on_error=0")
  endif()
  # Built with -fsanitize=address (tests/README.md): the leak check passes
  # over what Qt's platform plugin keeps to the end, named frame by frame.
  if(CMAKE_CXX_FLAGS MATCHES "sanitize=address")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=fast_unwind_on_malloc=0"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan-qt.supp print_suppressions=0")
  endif()
endfunction()
