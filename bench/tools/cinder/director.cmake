# The end-to-end update benchmark is a script (run_director_bench.sh beside this file): it times
# cinder-patch over loopback against curl + xz + xdelta3 on the same update. It needs these two
# programs of a Release build.
if(TARGET cinder-patch AND TARGET cinder-mkserver)
  add_custom_target(cinder_director_bench
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_director_bench.sh ${CMAKE_BINARY_DIR}
    DEPENDS cinder-patch cinder-mkserver
    USES_TERMINAL)
endif()
