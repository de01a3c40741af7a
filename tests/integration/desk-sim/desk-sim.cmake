deskwand_add_test(desksim_integration_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SimulatedDeskTest.cpp
  LIBS deskwand_desksim)
