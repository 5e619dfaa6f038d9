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
  zel_speed_up_test(${name} cost)  # ZelBuildSpeed.cmake: shared precompiled header, ctest's order
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    # Rows are named by index (or by the suite's own name generator), never by their printed
    # value: a row holding a pointer would get a new test name on every run.
    NO_PRETTY_VALUES
    PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen" COST ${cost})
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

# The folder a program target is built into.
function(_zel_program_folder out host)
  get_target_property(folder ${host} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT folder)
    get_target_property(folder ${host} BINARY_DIR)
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# zel_place_error_handler(<host target> <file name>)
# Puts a copy of the crash reporter beside a host program under the name the host starts it by
# ("veskpatcherrorhandler.exe", "veskinstallerrorhandler.exe", "veskerrorhandler"), with the
# diagnostics program veskdiag beside it, renewed whenever either is rebuilt.
function(zel_place_error_handler host name)
  _zel_program_folder(folder ${host})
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

# zel_place_benchmark(<host target> <file name>)
# Puts a copy of the hardware benchmark devicescout beside a host program under the name the
# host starts it by from its folder ("devicescout.exe" for the launcher), renewed whenever the
# benchmark is rebuilt.
function(zel_place_benchmark host name)
  _zel_program_folder(folder ${host})
  set(copy ${folder}/${name})
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:devicescout> ${copy}
    DEPENDS devicescout
    VERBATIM)
  add_custom_target(${host}_benchmark DEPENDS ${copy})
  add_dependencies(${host} ${host}_benchmark)
endfunction()

# zel_add_translations(<out var> NAME <name> PREFIX <resource prefix> CATALOGUES <base> LANGUAGES <lang...>
#                      [FILES <alias=path>...])
# lrelease turns resources/translations/<base>_<lang>.ts into .qm files, and rcc compiles them
# (under the alias <base>_<lang>.qm) with any further files into one resource source under
# ":<prefix>/", whose path goes to <out var>; its initialiser is Q_INIT_RESOURCE(<name>).
function(zel_add_translations out)
  cmake_parse_arguments(T "" "NAME;PREFIX;CATALOGUES" "LANGUAGES;FILES" ${ARGN})
  get_target_property(qmake Qt5::qmake IMPORTED_LOCATION)
  get_filename_component(qt_bin ${qmake} DIRECTORY)
  find_program(ZEL_LRELEASE lrelease HINTS ${qt_bin} REQUIRED)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/translations)
  set(entries "")
  set(qm_files "")
  foreach(lang IN LISTS T_LANGUAGES)
    set(ts ${PROJECT_SOURCE_DIR}/resources/translations/${T_CATALOGUES}_${lang}.ts)
    set(qm ${folder}/${T_CATALOGUES}_${lang}.qm)
    add_custom_command(OUTPUT ${qm}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${ZEL_LRELEASE} -silent ${ts} -qm ${qm}
      DEPENDS ${ts}
      COMMENT "lrelease ${T_CATALOGUES}_${lang}.ts")
    list(APPEND qm_files ${qm})
    string(APPEND entries "    <file alias=\"${T_CATALOGUES}_${lang}.qm\">${qm}</file>\n")
  endforeach()
  set(other_files "")
  foreach(entry IN LISTS T_FILES)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 alias)
    list(GET parts 1 path)
    list(APPEND other_files ${path})
    string(APPEND entries "    <file alias=\"${alias}\">${path}</file>\n")
  endforeach()
  set(qrc ${folder}/${T_NAME}.qrc)
  file(WRITE ${qrc}.in "<RCC>\n  <qresource prefix=\"${T_PREFIX}\">\n${entries}  </qresource>\n</RCC>\n")
  configure_file(${qrc}.in ${qrc} COPYONLY)
  set(qrc_cpp ${folder}/qrc_${T_NAME}.cpp)
  add_custom_command(OUTPUT ${qrc_cpp}
    COMMAND Qt5::rcc --name ${T_NAME} -o ${qrc_cpp} ${qrc}
    DEPENDS ${qrc} ${qm_files} ${other_files}
    COMMENT "rcc ${T_NAME}.qrc")
  set(${out} ${qrc_cpp} PARENT_SCOPE)
  set(${out}_QM ${qm_files} PARENT_SCOPE)
endfunction()
