# cinder_core: the offline half of the patch engine (file operations, LZMA2 files, token reader,
# manifests and digests, patch descriptions, delta instructions, bundles).
find_package(OpenSSL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBLZMA REQUIRED IMPORTED_TARGET liblzma)

add_library(cinder_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BinaryReadWrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IReadStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IWriteStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Bundle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BundleFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BundleSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompressionType.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeltaInstructionList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeltaSliceProgress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileDataSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileProgressUpdaterProxy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HexDigits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Lzma2File.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Manifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PatchDataSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PatchDecompressionCallback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PatchInstruction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PatchSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoveDirsVisitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoveFilesVisitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sha1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringPrintf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TokenReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VerifyCallbackBridge.cpp
)
target_include_directories(cinder_core PUBLIC ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(cinder_core PUBLIC zelstl zel_os PRIVATE OpenSSL::Crypto PkgConfig::LIBLZMA)
