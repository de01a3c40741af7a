deskwand_add_test(desksim_integration_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SimulatedDeskTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DeskProgramTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MulticastAndDemoTest.cpp
  LIBS deskwand_desksim)
target_compile_definitions(desksim_integration_tests PRIVATE
  DESKSIM_PROGRAM="$<TARGET_FILE:deskwand-desk>")
add_dependencies(desksim_integration_tests deskwand-desk)
