# Tests of cinder_core (label cinder).
find_package(OpenSSL REQUIRED)
zel_add_gtest(cinder_core_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/core/TokenReaderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/EndToEndTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/FormatBytesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/HostileInputTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/FileOperationsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/Lzma2FileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/DeltaAndBundleTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/ManifestFolderTest.cpp
  LIBS cinder_core OpenSSL::Crypto
  LABELS cinder)
