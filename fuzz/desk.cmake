# Bytes from a desk's receive channel through the command reader, screen decoding and drawing.
add_executable(desk_receive_fuzzer ${CMAKE_CURRENT_LIST_DIR}/desk_receive_fuzzer.cpp)
target_link_libraries(desk_receive_fuzzer PRIVATE deskwand_presentation -fsanitize=fuzzer)
set_target_properties(desk_receive_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
