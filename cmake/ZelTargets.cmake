# Small helpers shared by every CMakeLists.txt of the tree.

# Adds each listed folder (relative to the current source folder). Every listed folder must
# hold a CMakeLists.txt: a folder left without one would drop its code and its tests silently.
function(zel_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# One folder, one target: a folder under platform/ or tools/ that holds code is one library
# (zel_library) or one program (zel_program). The library is named after its folder: the prefix
# of the folder family it belongs to (zel_library_prefix) followed by its path below that
# family's folder, "/" written "_" (tools/cinder/cinderui/streaming/download ->
# cinderui_streaming_download); a path that already starts with the prefix stands alone
# (platform/src/zelstl -> zelstl). Its headers are included by their path below the include
# root (platform/src, platform or tools), which is the library's PUBLIC include directory; a
# consumer gets it by linking the library.

# zel_library_prefix(<prefix>): the current folder starts a family of libraries named <prefix>_...
macro(zel_library_prefix prefix)
  set(ZEL_LIBRARY_PREFIX ${prefix})
  set(ZEL_LIBRARY_PREFIX_DIR ${CMAKE_CURRENT_SOURCE_DIR})
endmacro()

# The root the current folder's headers are included from.
function(_zel_include_root out)
  foreach(root platform/src platform tools)
    string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/${root}/" at)
    if(at EQUAL 0)
      set(${out} ${PROJECT_SOURCE_DIR}/${root} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: libraries and programs live under platform/ or tools/")
endfunction()

# Claims the current folder for one target; a second one is an error.
function(_zel_claim_folder name)
  get_directory_property(owner ZEL_FOLDER_TARGET)
  if(owner)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR} already holds ${owner}: one folder, one target "
                        "(put ${name} into a folder of its own)")
  endif()
  set_directory_properties(PROPERTIES ZEL_FOLDER_TARGET ${name})
endfunction()

# zel_library(<name> [STATIC|OBJECT|INTERFACE] <sources...>)
function(zel_library name)
  set(kind STATIC)
  set(sources ${ARGN})
  if(ARGC GREATER 1 AND ARGV1 MATCHES "^(STATIC|OBJECT|INTERFACE)$")
    set(kind ${ARGV1})
    list(POP_FRONT sources)
  endif()
  if(NOT ZEL_LIBRARY_PREFIX)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: no zel_library_prefix above this folder")
  endif()
  file(RELATIVE_PATH path ${ZEL_LIBRARY_PREFIX_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" path "${path}")
  string(FIND "${path}" "${ZEL_LIBRARY_PREFIX}" at)
  if(at EQUAL 0)
    set(expected ${path})
  else()
    set(expected ${ZEL_LIBRARY_PREFIX}_${path})
  endif()
  if(NOT name STREQUAL expected)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: the library of this folder is named ${expected}, not ${name}")
  endif()
  _zel_claim_folder(${name})
  _zel_include_root(root)
  add_library(${name} ${kind} ${sources})
  if(kind STREQUAL "INTERFACE")
    target_include_directories(${name} INTERFACE ${root})
  else()
    target_include_directories(${name} PUBLIC ${root})
  endif()
endfunction()

# zel_program(<name> <sources...>): the program of the current folder, under its own name; its
# sources include its own headers from the include root like everything else.
function(zel_program name)
  _zel_claim_folder(${name})
  _zel_include_root(root)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${root})
endfunction()

# zel_write_if_changed(<file> <content>)
# Writes a file that the configure step generates only when its content differs from what it
# holds: a file written anew on every configure makes the build steps that read it (rcc, and
# uic and moc, whose timestamps every configure-time input of the folder reaches) run again and
# recompile whatever includes their output.
function(zel_write_if_changed file content)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${file} "${content}")
endfunction()

# zel_write_qrc(<file> <prefix> <entries>)
# A Qt resource collection of the given <file alias=...>...</file> lines under one prefix.
function(zel_write_qrc file prefix entries)
  zel_write_if_changed(${file} "<RCC>\n  <qresource prefix=\"${prefix}\">\n${entries}  </qresource>\n</RCC>\n")
endfunction()

# zel_write_target_graph(<file>)
# Writes every target of the build, one a line: name, type, source folder, sources, linked
# libraries and the libraries its consumers link through it (tab-separated, lists with ";").
# scripts/layers checks the include lines of the tree against this graph.
function(_zel_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _zel_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(zel_write_target_graph file)
  _zel_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(lines "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(var sources links interface)
      if(NOT ${var})
        set(${var} "")
      endif()
    endforeach()
    string(APPEND lines "${target}\t${type}\t${dir}\t${sources}\t${links}\t${interface}\n")
  endforeach()
  zel_write_if_changed(${file} "${lines}")
endfunction()

# zel_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>])
# Builds a GoogleTest executable (with the main of tests/support/TestMain.cpp) and registers each
# of its suites with CTest (ZelTestSuites.cmake). They run offscreen and without an X display: the
# display of whoever runs them is not theirs (the tests that want one run on a server of their
# own, xvfb_test.sh).
function(zel_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock zel_test_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  zel_speed_up_test(${name} cost)  # ZelBuildSpeed.cmake: shared precompiled header, ctest's order
  zel_add_test_suites(${name} PREFIX "${name}." COST ${cost} LABELS ${T_LABELS})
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

# zel_add_translations(<out var> NAME <name> PREFIX <resource prefix> [CATALOGUES <base> LANGUAGES <lang...>]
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
  zel_write_qrc(${qrc} ${T_PREFIX} "${entries}")
  set(qrc_cpp ${folder}/qrc_${T_NAME}.cpp)
  add_custom_command(OUTPUT ${qrc_cpp}
    COMMAND Qt5::rcc --name ${T_NAME} -o ${qrc_cpp} ${qrc}
    DEPENDS ${qrc} ${qm_files} ${other_files}
    COMMENT "rcc ${T_NAME}.qrc")
  set(${out} ${qrc_cpp} PARENT_SCOPE)
  set(${out}_QM ${qm_files} PARENT_SCOPE)
endfunction()
