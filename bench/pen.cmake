# Pen to desk through the program's own window and connection, beside a raw
# 8-byte write and read.
if(TARGET deskwand_app_qt AND TARGET deskwand_desksim)
  add_executable(pen_to_desk_bench ${CMAKE_CURRENT_LIST_DIR}/pen_to_desk_bench.cpp)
  target_link_libraries(pen_to_desk_bench PRIVATE deskwand_app_qt deskwand_resources_main
                        deskwand_resources_dialogs deskwand_desksim deskwand_platform_testing
                        benchmark::benchmark)
  set_target_properties(pen_to_desk_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
