# DrawScreen on its 240 x 320 and 2 x 2 paths beside memcpy of the same bytes.
add_executable(presentation_bench ${CMAKE_CURRENT_LIST_DIR}/presentation_bench.cpp)
target_link_libraries(presentation_bench PRIVATE deskwand_presentation benchmark::benchmark)
set_target_properties(presentation_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
