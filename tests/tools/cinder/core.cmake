# Tests of cinder_core (label cinder).
zel_add_gtest(cinder_core_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/core/TokenReaderTest.cpp
  LIBS cinder_core
  LABELS cinder)
