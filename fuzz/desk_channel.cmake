# The real receive channel and its read-ahead over a socketpair fed with the input.
add_executable(desk_channel_fuzzer ${CMAKE_CURRENT_LIST_DIR}/desk_channel_fuzzer.cpp)
target_link_libraries(desk_channel_fuzzer PRIVATE deskwand_desk -fsanitize=fuzzer)
set_target_properties(desk_channel_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
