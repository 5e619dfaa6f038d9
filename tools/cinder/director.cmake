# cinder: the patcher, the patching director with its callback adapters, and the command-line
# programs built on them (cinder-patch runs a director for one depot, cinder-mkserver builds a
# patch server from an old and a new tree).
# It needs the downloader layer; without it (a partial tree) nothing here is built.
if(NOT TARGET cinder_net)
  return()
endif()

add_library(cinder STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ConsoleDirectorCallbacks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DirectorLines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DummyMoveFilesCallback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirstVersionListener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogCallbackAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeterProgress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MoveFilesUpdater.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MoveLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PatchServerBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Patcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PatcherCallbacksUpdater.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PatchingDirector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VerifyUpdater.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VersionCallbackProxy.cpp
)
target_include_directories(cinder PUBLIC ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(cinder PUBLIC cinder_core cinder_net zel_os zel_text zelstl)

add_executable(cinder-patch ${CMAKE_CURRENT_LIST_DIR}/cinder_patch.cpp)
target_link_libraries(cinder-patch PRIVATE cinder)

add_executable(cinder-mkserver ${CMAKE_CURRENT_LIST_DIR}/cinder_mkserver.cpp)
target_link_libraries(cinder-mkserver PRIVATE cinder)
