# The wake-up endpoint serving a socket in a temporary folder, fed the input.
add_executable(wakeup_fuzzer ${CMAKE_CURRENT_LIST_DIR}/wakeup_fuzzer.cpp)
target_link_libraries(wakeup_fuzzer PRIVATE deskwand_wakeup -fsanitize=fuzzer)
set_target_properties(wakeup_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
