# Receive batches of heartbeats into the mailbox, and the UI thread taking them.
add_executable(heard_batch_fuzzer ${CMAKE_CURRENT_LIST_DIR}/heard_batch_fuzzer.cpp)
target_link_libraries(heard_batch_fuzzer PRIVATE deskwand_discovery -fsanitize=fuzzer)
set_target_properties(heard_batch_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
