# cinder_net: depot configuration, HTTP downloader, download lists and the download thread.
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Qt5 COMPONENTS Core REQUIRED)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)

add_library(cinder_net STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PatchDepotConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Downloader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpDownloader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrustAnchors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InitOpenSsl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MultiFileDownloadList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsPaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadThread.cpp
)
target_include_directories(cinder_net PUBLIC ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(cinder_net
  PUBLIC cinder_core zelstl zel_text Qt5::Core CURL::libcurl PkgConfig::TINYXML
  PRIVATE OpenSSL::SSL OpenSSL::Crypto)
