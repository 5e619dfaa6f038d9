# cinder_core_bench: the engine's side of the offline benchmarks; run_core_bench.sh times it
# against the reference tools on the same data in the same run.
add_executable(cinder_core_bench ${CMAKE_CURRENT_LIST_DIR}/CoreBenchTool.cpp)
target_link_libraries(cinder_core_bench PRIVATE cinder_prepare)

# sha1_floor: OpenSSL's SHA-1 over 1 MiB reads, the cheapest form of the hashing that the floor
# of applying a patch and the verification stage of the PAK pipeline benchmark stand for.
find_package(OpenSSL REQUIRED)
add_executable(sha1_floor ${CMAKE_CURRENT_LIST_DIR}/Sha1FloorTool.cpp)
target_link_libraries(sha1_floor PRIVATE OpenSSL::Crypto)
