deskwand_add_test(chat_unit_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChatDatagramTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ChatInboxTest.cpp
  LIBS deskwand_chat deskwand_platform_testing)
