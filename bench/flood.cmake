# A desk's flood of state commands into the real receive loop and a Qt
# window mailbox: memory added and the window's longest wait.
if(TARGET deskwand_platform_qt)
  add_executable(command_flood_bench ${CMAKE_CURRENT_LIST_DIR}/command_flood_bench.cpp)
  target_link_libraries(command_flood_bench PRIVATE deskwand_desk deskwand_platform_qt
                        deskwand_platform_testing)
  set_target_properties(command_flood_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
