deskwand_add_test(desksim_unit_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScreenEncoderTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/WireFormatsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DemoDeskTest.cpp
  LIBS deskwand_desksim)
