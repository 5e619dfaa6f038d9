# cinder_core_bench: the engine's side of the offline benchmarks; run_core_bench.sh times it
# against the reference tools on the same data in the same run.
add_executable(cinder_core_bench ${CMAKE_CURRENT_LIST_DIR}/CoreBenchTool.cpp)
target_link_libraries(cinder_core_bench PRIVATE cinder_core)
