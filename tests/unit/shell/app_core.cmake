deskwand_add_test(shell_core_unit_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeyPreTranslatorTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MainFrameLogicTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/StartUpTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LostConnectionLogicTest.cpp
  LIBS deskwand_shell_core deskwand_platform_testing)
