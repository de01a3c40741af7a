deskwand_add_test(chat_window_unit_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChatWindowTest.cpp
  LIBS deskwand_chat deskwand_platform_testing)
