# The real deskwand against the real desk simulator on a private Xvfb display.
if(DESKWAND_GUI AND TARGET deskwand-desk)
  deskwand_add_test(app_e2e_tests LABEL e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeskwandE2ETest.cpp
    LIBS Qt6::Gui)
  target_include_directories(app_e2e_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(app_e2e_tests deskwand deskwand-desk)
  target_compile_definitions(app_e2e_tests PRIVATE
    DESKWAND_BIN="$<TARGET_FILE:deskwand>"
    DESKSIM_BIN="$<TARGET_FILE:deskwand-desk>")
endif()
