# Tests of the patcher, the patching director and its callback adapters (label "cinder").
if(NOT TARGET cinder)
  return()
endif()

zel_add_gtest(cinder_director_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/director/AdapterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/director/DirectorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/director/MoveLogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/director/PatchServerFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/director/PatcherTest.cpp
  LIBS cinder zel_test_support
  LABELS cinder)
