# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DMAKE_PROGRAM=... -DC_COMPILER=...
#       -DCXX_COMPILER=... -P second_configure.cmake
# Configures the tree into a fresh folder of its own under WORK_DIR (another run of the same test,
# from a second ctest of the same build tree, may be using another one at the same time), notes
# the modification time of every file there, configures again and fails naming each file the
# second configure wrote anew. CMake's own
# bookkeeping (its cache, the generator's build file, CMakeFiles/, the CTest and install
# scripts) is rewritten on every configure and read by no build step; everything else there is
# an input of some step.
foreach(var SOURCE_DIR WORK_DIR GENERATOR MAKE_PROGRAM C_COMPILER CXX_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND mktemp -d ${WORK_DIR}/tree.XXXXXX RESULT_VARIABLE made OUTPUT_VARIABLE TREE
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "no folder of its own under ${WORK_DIR}")
endif()

function(configure_tree)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${TREE} -G ${GENERATOR}
            -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_C_COMPILER=${C_COMPILER}
            -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DZEL_BUILD_TESTS=ON -DZEL_BUILD_BENCH=OFF
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    file(REMOVE_RECURSE ${TREE})
    message(FATAL_ERROR "configure failed (${result}):\n${output}")
  endif()
endfunction()

# Every file of the tree but CMake's bookkeeping, as "path|modification time" lines.
function(generated_files out)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${TREE} ${TREE}/*)
  set(stamps "")
  foreach(file IN LISTS files)
    if(file MATCHES "(^|/)CMakeFiles/" OR file MATCHES "(^|/)(CMakeCache.txt|build.ninja|compile_commands.json)$"
       OR file MATCHES "(^|/)(CTestTestfile|cmake_install)\\.cmake$" OR file MATCHES "_include\\.cmake$"
       OR file MATCHES "(^|/)\\.ninja_")
      continue()
    endif()
    file(TIMESTAMP ${TREE}/${file} stamp "%s.%f" UTC)
    list(APPEND stamps "${file}|${stamp}")
  endforeach()
  set(${out} ${stamps} PARENT_SCOPE)
endfunction()

configure_tree()
generated_files(first)
list(LENGTH first count)
if(count EQUAL 0)
  file(REMOVE_RECURSE ${TREE})
  message(FATAL_ERROR "the configure generated no file to compare")
endif()
configure_tree()
generated_files(second)

set(rewritten "")
foreach(entry IN LISTS second)
  list(FIND first "${entry}" at)
  if(at EQUAL -1)
    string(REGEX REPLACE "\\|.*" "" file "${entry}")
    string(APPEND rewritten "\n  ${file}")
  endif()
endforeach()
file(REMOVE_RECURSE ${TREE})
if(NOT rewritten STREQUAL "")
  message(FATAL_ERROR "the second configure wrote these files again:${rewritten}")
endif()
message(STATUS "${count} generated files, none written again")
