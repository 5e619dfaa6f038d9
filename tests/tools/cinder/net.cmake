# Tests of cinder_net: depot configuration, HTTP downloader against the loopback server,
# download lists and the download thread.
zel_add_gtest(cinder_net_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/net/PatchDepotConfigTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/net/HttpDownloaderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/net/DownloadListTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/net/DownloadThreadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/net/PatchResultInfoTest.cpp
  LIBS cinder_net zel_test_support
  LABELS cinder)
target_include_directories(cinder_net_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
