# The face as a user meets it: the command line without a display, one window
# per settings file, the title naming the desk, and full screen on and off
# with and without a window manager, under Xvfb.
deskwand_add_e2e_test(face_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FaceE2eTest.cpp
  LIBS Qt6::Gui)
