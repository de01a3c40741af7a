# The control port's exchange against a loopback desk that answers with the input.
add_executable(control_reply_fuzzer ${CMAKE_CURRENT_LIST_DIR}/control_reply_fuzzer.cpp)
target_link_libraries(control_reply_fuzzer PRIVATE deskwand_desk -fsanitize=fuzzer)
set_target_properties(control_reply_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
