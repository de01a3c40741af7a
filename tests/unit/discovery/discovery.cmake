deskwand_add_test(discovery_unit_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HeartbeatTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DeskTitleTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DeskTableTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NoDeskReasonTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NetworkTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DeskSurveyTest.cpp
  LIBS deskwand_discovery deskwand_platform_testing)
target_include_directories(discovery_unit_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
if(TARGET deskwand_desk)
  target_sources(discovery_unit_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/InitNetworkTest.cpp)
endif()
