# Update to screen and pen to desk over loopback against the desk simulator,
# each beside its raw socket floor.
if(TARGET deskwand_desksim)
  add_executable(screen_path_bench ${CMAKE_CURRENT_LIST_DIR}/screen_path_bench.cpp)
  target_link_libraries(screen_path_bench PRIVATE deskwand_desksim deskwand_presentation
                        deskwand_desk deskwand_platform_testing benchmark::benchmark)
  set_target_properties(screen_path_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
