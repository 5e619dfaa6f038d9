# Small helpers shared by every CMakeLists.txt of the tree.

# Adds each listed folder (relative to the current source folder) that has a CMakeLists.txt.
function(zel_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# zel_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>])
# Builds a GoogleTest executable and registers each of its tests with CTest.
function(zel_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# zel_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>])
function(zel_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# zel_embed_resource(<target> <id> <file>)
# Adds the file to the target's executable, after every link, as the non-allocated ELF section
# ".vesk.rsrc.<id>" (os/Resource.h reads it back); a changed file relinks the target.
function(zel_embed_resource target id file)
  get_filename_component(file "${file}" ABSOLUTE)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --add-section .vesk.rsrc.${id}=${file}
            --set-section-flags .vesk.rsrc.${id}=readonly,contents $<TARGET_FILE:${target}>
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
endfunction()

# zel_place_error_handler(<host target> <file name>)
# Puts a copy of the crash reporter beside a host program under the name the host starts it by
# ("veskpatcherrorhandler.exe", "veskinstallerrorhandler.exe", "veskerrorhandler"), with the
# diagnostics program veskdiag beside it, renewed whenever either is rebuilt.
function(zel_place_error_handler host name)
  get_target_property(folder ${host} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT folder)
    get_target_property(folder ${host} BINARY_DIR)
  endif()
  set(copy ${folder}/${name})
  # The reporter starts the diagnostics program veskdiag from its own folder.
  add_custom_command(OUTPUT ${copy} ${folder}/veskdiag
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:veskerrorhandler> ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:veskdiag> ${folder}/veskdiag
    DEPENDS veskerrorhandler veskdiag
    VERBATIM)
  add_custom_target(${host}_error_handler DEPENDS ${copy} ${folder}/veskdiag)
  add_dependencies(${host} ${host}_error_handler)
endfunction()
