deskwand_add_test(presentation_unit_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScreenPainterTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/InputForwarderTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/WholePixelsTest.cpp
  LIBS deskwand_presentation deskwand_platform_testing)
