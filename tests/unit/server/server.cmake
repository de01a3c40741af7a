deskwand_add_test(server_unit_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AccessTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ScreenRelayTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BrowserInputTest.cpp
  LIBS deskwand_server deskwand_platform_testing)
