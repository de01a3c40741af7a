deskwand_add_test(discovery_integration_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HeartbeatLoopbackTest.cpp
  LIBS deskwand_discovery deskwand_platform_testing)
target_include_directories(discovery_integration_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)

# The simulator's desks in the desk table, with the real desk connection.
if(TARGET deskwand_desksim AND TARGET deskwand_desk)
  deskwand_add_test(discovery_simulator_tests LABEL integration
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SimulatedDesksTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/HeartbeatFloodTest.cpp
    LIBS deskwand_discovery deskwand_desk deskwand_desksim deskwand_platform_testing)
  target_include_directories(discovery_simulator_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
