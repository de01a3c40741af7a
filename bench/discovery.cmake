# Heartbeat handling and the ageing pass as the desk table grows, beside copy and socket floors.
add_executable(discovery_bench ${CMAKE_CURRENT_LIST_DIR}/discovery_bench.cpp)
target_link_libraries(discovery_bench PRIVATE deskwand_discovery deskwand_platform_testing benchmark::benchmark)
set_target_properties(discovery_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
# The heartbeat receiver's CPU under 100,000 heartbeats a second on loopback.
add_executable(heartbeat_flood_bench ${CMAKE_CURRENT_LIST_DIR}/heartbeat_flood_bench.cpp)
target_link_libraries(heartbeat_flood_bench PRIVATE deskwand_discovery deskwand_platform_testing)
set_target_properties(heartbeat_flood_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
