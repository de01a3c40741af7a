# Leaving cleanly: the real deskwand ended by signals, with a desk that
# answers and with one that is stopped, under Xvfb.
deskwand_add_e2e_test(quit_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuitE2eTest.cpp
  LIBS deskwand_store Qt6::Gui)
