deskwand_add_test(discovery_integration_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HeartbeatLoopbackTest.cpp
  LIBS deskwand_discovery deskwand_platform_testing)
target_include_directories(discovery_integration_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
