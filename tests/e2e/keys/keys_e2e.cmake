# The key path end to end: the real deskwand and deskwand-desk under Xvfb, typed at with xdotool.
deskwand_add_e2e_test(keys_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeysE2eTest.cpp)
