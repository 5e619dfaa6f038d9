# cinder_core: the offline half of the patch engine (file operations, LZMA2 files, token reader,
# manifests and digests, patch descriptions, delta instructions, bundles).
find_package(OpenSSL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBLZMA REQUIRED IMPORTED_TARGET liblzma)

add_library(cinder_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FileOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoveFilesVisitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoveDirsVisitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TokenReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sha1.cpp
)
target_include_directories(cinder_core PUBLIC ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(cinder_core PUBLIC zelstl zel_os PRIVATE OpenSSL::Crypto PkgConfig::LIBLZMA)
