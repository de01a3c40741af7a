deskwand_add_test(desk_integration_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeskConnectionTest.cpp
  LIBS deskwand_presentation deskwand_desk deskwand_desksim deskwand_platform_testing)
