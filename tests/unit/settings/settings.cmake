deskwand_add_test(settings_unit_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsPagesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/TeachLearnTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HelpTextsTest.cpp
  LIBS deskwand_settings deskwand_platform_testing)
