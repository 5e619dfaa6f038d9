# Loopback download benchmarks of cinder_net, each beside the curl command-line tool doing the
# same transfer against the same test server. Needs the test helpers (the loopback server).
if(TARGET zel_test_support)
  zel_add_benchmark(cinder_net_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetBench.cpp
    LIBS cinder_net zel_test_support)
endif()
