# Received chat datagrams through the parser and the acceptance rules.
add_executable(chat_fuzzer ${CMAKE_CURRENT_LIST_DIR}/chat_fuzzer.cpp)
target_link_libraries(chat_fuzzer PRIVATE deskwand_chat -fsanitize=fuzzer)
set_target_properties(chat_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
