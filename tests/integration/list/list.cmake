# The desks list from the command line: the control-port probe under it, and
# `deskwand --list` as a user runs it against simulated desks on 127.0.14.x.
deskwand_add_test(survey_integration_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProbeControlPortsTest.cpp
  LIBS deskwand_discovery)

if(DESKWAND_GUI AND TARGET deskwand_desksim)
  deskwand_add_test(list_program_tests LABEL integration
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ListProgramTest.cpp
    LIBS deskwand_discovery deskwand_desksim Qt6::Core)
  target_include_directories(list_program_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(list_program_tests deskwand)
  target_compile_definitions(list_program_tests PRIVATE DESKWAND_BIN="$<TARGET_FILE:deskwand>")
endif()
