# Run by CTest (through the include file of zel_add_test_suites) when a test executable is newer
# than its list of suites: asks the executable for its tests and writes ZEL_SUITES_FILE with one
# add_test per suite. Disabled suites and tests (DISABLED_) are left out, as GoogleTest leaves
# them out of a run.
execute_process(
  COMMAND "${ZEL_SUITES_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${ZEL_SUITES_WORKING_DIRECTORY}"
  TIMEOUT 120
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  string(REPLACE "\n" "\n    " output "${output}${errors}")
  message(FATAL_ERROR "${ZEL_SUITES_EXECUTABLE} --gtest_list_tests failed (${result}):\n    ${output}")
endif()

# Suites in the order the executable lists them, each with the number of its tests.
set(suites "")
set(counts "")
set(suite "")
set(count 0)
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    if(NOT suite STREQUAL "" AND count GREATER 0)
      list(APPEND suites "${suite}")
      list(APPEND counts ${count})
    endif()
    set(suite "${CMAKE_MATCH_1}")
    set(count 0)
    if(suite MATCHES "^DISABLED_")
      set(suite "")
    endif()
  elseif(line MATCHES "^  ([^ #]+)" AND NOT suite STREQUAL "")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR count "${count} + 1")
    endif()
  endif()
endforeach()
if(NOT suite STREQUAL "" AND count GREATER 0)
  list(APPEND suites "${suite}")
  list(APPEND counts ${count})
endif()

set(script "")
foreach(suite count IN ZIP_LISTS suites counts)
  set(name "${ZEL_SUITES_PREFIX}${suite}")
  math(EXPR cost "${ZEL_SUITES_COST} * ${count}")
  math(EXPR seconds "${ZEL_SUITES_SECONDS} * ${count}")
  if(seconds GREATER 3600)
    set(seconds 3600)
  endif()
  string(APPEND script
    "add_test([==[${name}]==] [==[${ZEL_SUITES_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${ZEL_SUITES_WORKING_DIRECTORY}]==]"
    " LABELS \"${ZEL_SUITES_LABELS}\" COST ${cost} TIMEOUT ${seconds} SKIP_RETURN_CODE 77"
    " ENVIRONMENT QT_QPA_PLATFORM=offscreen ENVIRONMENT_MODIFICATION DISPLAY=unset:)\n")
endforeach()
file(WRITE "${ZEL_SUITES_FILE}" "${script}")
