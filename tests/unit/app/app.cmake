deskwand_add_test(app_unit_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeyPreTranslatorTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/KeyRepeatFilterTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MainFrameLogicTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/StartUpTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LostConnectionLogicTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ListCommandTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SingleInstanceTest.cpp
  LIBS deskwand_app deskwand_platform_testing)
