# zel_add_test_suites(<target> PREFIX <prefix> COST <cost of one test> LABELS <labels...>)
#
# Registers one CTest test per GoogleTest suite of a test executable: "<prefix><suite>", which
# runs the executable with --gtest_filter=<suite>.*. A test process of the sanitizer build costs
# a good part of a second before its first test and after its last (the dynamic loader with Qt
# and its libraries, the sanitizers' start, LeakSanitizer's check at the end): one process per
# suite instead of one per test saves most of that, while each suite still runs apart from the
# others, in parallel with them.
#
# The suites are read from the executable (--gtest_list_tests) when CTest starts and the
# executable is newer than the list it wrote last. A suite whose every test skipped ends with
# the test main's skip code, which CTest shows as skipped. A suite gets as long as its tests would
# have had one by one (ZEL_TEST_SECONDS each, up to an hour) and the cost of its tests together,
# so that the costly suites start first.
set(ZEL_TEST_SECONDS 300 CACHE STRING "Seconds a test may take before CTest stops its suite")
set(_zel_test_suites_writer ${CMAKE_CURRENT_LIST_DIR}/ZelTestSuitesWrite.cmake)

function(zel_add_test_suites target)
  cmake_parse_arguments(S "" "PREFIX;COST" "LABELS" ${ARGN})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(ZEL_SUITES_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(ZEL_SUITES_FILE [==[${base}_suites.cmake]==])
set(ZEL_SUITES_PREFIX [==[${S_PREFIX}]==])
set(ZEL_SUITES_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(ZEL_SUITES_COST [==[${S_COST}]==])
set(ZEL_SUITES_LABELS [==[${S_LABELS}]==])
set(ZEL_SUITES_SECONDS [==[${ZEL_TEST_SECONDS}]==])
if(EXISTS \"\${ZEL_SUITES_EXECUTABLE}\")
  if(NOT EXISTS \"\${ZEL_SUITES_FILE}\" OR \"\${ZEL_SUITES_EXECUTABLE}\" IS_NEWER_THAN \"\${ZEL_SUITES_FILE}\")
    include([==[${_zel_test_suites_writer}]==])
  endif()
  include(\"\${ZEL_SUITES_FILE}\")
else()
  add_test([==[${S_PREFIX}NOT_BUILT]==] [==[${S_PREFIX}NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
