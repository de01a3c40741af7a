# A tablet without a window manager: the real deskwand and deskwand-desk
# under Xvfb, tapped at with xdotool.
deskwand_add_e2e_test(touch_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TouchE2eTest.cpp
  LIBS Qt6::Gui)
