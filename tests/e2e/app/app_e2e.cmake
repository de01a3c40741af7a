# The real deskwand against the real desk simulator on a private Xvfb display.
deskwand_add_e2e_test(app_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeskwandE2ETest.cpp
  LIBS Qt6::Gui)
