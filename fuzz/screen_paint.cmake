# The painter on every drawing path and display layout, with fuzzed view geometry.
add_executable(screen_paint_fuzzer ${CMAKE_CURRENT_LIST_DIR}/screen_paint_fuzzer.cpp)
target_link_libraries(screen_paint_fuzzer PRIVATE deskwand_presentation -fsanitize=fuzzer)
set_target_properties(screen_paint_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
