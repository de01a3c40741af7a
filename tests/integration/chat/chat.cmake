deskwand_add_test(chat_integration_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChatTransportTest.cpp
  LIBS deskwand_chat deskwand_platform_testing)
