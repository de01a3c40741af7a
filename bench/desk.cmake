# Screen-update decoding against memcpy of the same image.
add_executable(desk_decode_bench ${CMAKE_CURRENT_LIST_DIR}/desk_decode_bench.cpp)
target_link_libraries(desk_decode_bench PRIVATE deskwand_desk benchmark::benchmark)
set_target_properties(desk_decode_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
