# What keeps a clean sanitizer build of the tree short: a faster linker, and headers that every
# test executable parses (the standard library, GoogleTest, Qt) precompiled once and shared.

include(CheckLinkerFlag)

# Every test executable links Qt, the sanitizers' runtimes and the project's libraries with debug
# line tables: the default linker spends seconds on each.
option(ZEL_FAST_LINKER "Link with lld where the compiler can use it" ON)
if(ZEL_FAST_LINKER)
  check_linker_flag(CXX "-fuse-ld=lld" ZEL_HAVE_LLD)
  if(ZEL_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# The test executables can get one of three shared precompiled headers, chosen by what they link:
# the standard library and GoogleTest alone, with Qt Core, or with Qt Widgets. A header with Qt
# in it is never forced into a unit that does not see Qt (its keywords would clash). Off by
# default: with the sanitizers at -O1 a unit's time goes to code generation, not to parsing; each
# header is 125 to 175 MB, and a sample of twelve of the heaviest test units took as long with it
# as without (user time 8% less, system time more than doubled, plus 52 s to build the headers).
option(ZEL_TEST_PCH "Precompile the headers the test executables share" OFF)

set(_zel_pch_std
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <filesystem> <fstream> <functional>
  <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread>
  <unordered_map> <utility> <vector>
  <gtest/gtest.h> <gmock/gmock.h>)
set(_zel_pch_core ${_zel_pch_std}
  <QByteArray> <QCoreApplication> <QDir> <QFile> <QList> <QObject> <QString> <QStringList>
  <QTimer> <QVariant>)
set(_zel_pch_widgets ${_zel_pch_core}
  <QApplication> <QLabel> <QPushButton> <QWidget>)

# The test executables' own code is compiled without optimisation in the sanitizer build: the
# instrumented code generation of their heavy units (GoogleTest's macros, Qt's inline templates)
# halves at -O0. It keeps AddressSanitizer but not the undefined-behaviour checks, which cost a
# third of such a unit's time (a check on every conversion, shift and pointer step of GoogleTest's
# and Qt's inline code) and would find faults only in the tests themselves. What the tests run,
# the project's libraries and programs, keeps the build's flags, both sanitizers included.
if(ZEL_SANITIZE)
  set(_zel_default_test_code_flags -O0 -fno-sanitize=undefined)
endif()
set(ZEL_TEST_CODE_FLAGS "${_zel_default_test_code_flags}" CACHE STRING
    "Extra compile flags for the test executables' own sources")

# At -O0 most of a test unit's time goes to parsing the same headers (GoogleTest, Qt, the
# libraries' own): in the sanitizer build a test executable's sources are compiled sixteen at a
# time in one unit (a third less processor time than four). Other builds compile each alone, so
# that a source missing an include still fails there.
if(ZEL_SANITIZE)
  set(_zel_default_test_unity_batch 16)
else()
  set(_zel_default_test_unity_batch 1)
endif()
set(ZEL_TEST_UNITY_BATCH ${_zel_default_test_unity_batch} CACHE STRING
    "Test sources compiled together in one unit (1: each alone)")

# Seconds a test of each slow executable takes in the sanitizer build (a window, a child process,
# a server), as ctest's COST: with no timings of an earlier run (a clean clone), ctest starts the
# costly tests first instead of leaving them to the end of the run. Unlisted executables: 1.
set(_zel_test_costs
  cinderui_window_tests=8 vesk_install_window_tests=5 veskerrorhandler_flow_tests=5
  cinder_programs_test=5 cinderui_shell_tests=4 veskerrorhandler_tests=4 updraft_tests=4
  veskerrorhandler_ui_tests=4 cinder_director_test=3 vesk_install_tests=2
  cinderui_accounts_tests=2 cinderui_streaming_client_tests=2 veskerrorhandler_dialog_tests=2
  cinderui_worker_tests=2)

# zel_speed_up_test(<gtest target> <cost out var>): called for each test executable; gives its
# tests' COST, and the precompiled header is chosen once every folder has declared its targets.
function(zel_speed_up_test target out)
  set_property(GLOBAL APPEND PROPERTY ZEL_TEST_TARGETS ${target})
  if(ZEL_TEST_CODE_FLAGS)
    target_compile_options(${target} PRIVATE ${ZEL_TEST_CODE_FLAGS})
  endif()
  if(ZEL_TEST_UNITY_BATCH GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZEL_TEST_UNITY_BATCH})
  endif()
  set(cost 1)
  foreach(entry IN LISTS _zel_test_costs)
    if(entry MATCHES "^${target}=(.*)$")
      set(cost ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} ${cost} PARENT_SCOPE)
endfunction()

# Sets <out> to "widgets", "core" or "std": the Qt that <target> reaches through its links.
function(_zel_qt_reached out target)
  set(seen "")
  set(queue ${target})
  set(kind std)
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt5::(Widgets|WebKitWidgets)$")
      set(kind widgets)
      break()
    elseif(item MATCHES "^Qt5::")
      set(kind core)
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    get_target_property(type ${item} TYPE)
    set(links "")
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${item} LINK_LIBRARIES)
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface)
      # Plain names only: generator expressions ($<LINK_ONLY:...>) are unwrapped, others skipped.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      string(REGEX REPLACE "::@.*$" "" link "${link}")
      if(link AND NOT link MATCHES "^\\$<" AND NOT link MATCHES "-NOTFOUND$")
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

function(_zel_apply_test_pch)
  get_property(targets GLOBAL PROPERTY ZEL_TEST_TARGETS)
  if(NOT ZEL_TEST_PCH OR NOT targets)
    return()
  endif()
  # The imported targets of GoogleTest and Qt belong to the folders that looked for them.
  find_package(GTest REQUIRED)
  find_package(Qt5 COMPONENTS Core Widgets REQUIRED)
  set(dummy ${CMAKE_BINARY_DIR}/zel_test_pch.cpp)
  file(CONFIGURE OUTPUT ${dummy} CONTENT "int main() { return 0; }\n")
  foreach(kind std core widgets)
    # The owner of each header is an executable like the tests, so that the header is built with
    # the flags they compile with (-fPIE, the sanitizers).
    set(owner zel_test_pch_${kind})
    set(used_${kind} FALSE)
    foreach(target IN LISTS targets)
      _zel_qt_reached(reached ${target})
      if(reached STREQUAL kind)
        if(NOT used_${kind})
          add_executable(${owner} ${dummy})
          target_link_libraries(${owner} PRIVATE GTest::gmock)
          if(kind STREQUAL "core")
            target_link_libraries(${owner} PRIVATE Qt5::Core)
          elseif(kind STREQUAL "widgets")
            target_link_libraries(${owner} PRIVATE Qt5::Widgets)
          endif()
          target_precompile_headers(${owner} PRIVATE ${_zel_pch_${kind}})
          _zel_pch_preprocess(${owner})
          set(used_${kind} TRUE)
        endif()
        target_precompile_headers(${target} REUSE_FROM ${owner})
        _zel_pch_preprocess(${target})
      endif()
    endforeach()
  endforeach()
endfunction()

# ccache caches units that use a precompiled header only when the preprocessor output names it,
# and only with CCACHE_SLOPPINESS=pch_defines,time_macros in the environment.
function(_zel_pch_preprocess target)
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
  endif()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _zel_apply_test_pch)
