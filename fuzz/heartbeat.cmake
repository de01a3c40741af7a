# Received heartbeats through the receiver's checks and the desk table.
add_executable(heartbeat_fuzzer ${CMAKE_CURRENT_LIST_DIR}/heartbeat_fuzzer.cpp)
target_link_libraries(heartbeat_fuzzer PRIVATE deskwand_discovery -fsanitize=fuzzer)
set_target_properties(heartbeat_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
