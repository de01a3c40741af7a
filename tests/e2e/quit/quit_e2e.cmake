# Leaving cleanly: the real deskwand ended by signals, with a desk that
# answers and with one that is stopped, under Xvfb.
if(DESKWAND_GUI AND TARGET deskwand AND TARGET deskwand-desk)
  deskwand_add_test(quit_e2e_tests LABEL e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuitE2eTest.cpp
    LIBS deskwand_store Qt6::Gui)
  target_include_directories(quit_e2e_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(quit_e2e_tests deskwand deskwand-desk)
  target_compile_definitions(quit_e2e_tests PRIVATE
    DESKWAND_BIN="$<TARGET_FILE:deskwand>"
    DESKSIM_BIN="$<TARGET_FILE:deskwand-desk>")
endif()
