# The key path end to end: the real deskwand and deskwand-desk under Xvfb, typed at with xdotool.
if(DESKWAND_GUI AND TARGET deskwand AND TARGET deskwand-desk)
  deskwand_add_test(keys_e2e_tests LABEL e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeysE2eTest.cpp)
  add_dependencies(keys_e2e_tests deskwand deskwand-desk)
  target_compile_definitions(keys_e2e_tests PRIVATE
    DESKWAND_BIN="$<TARGET_FILE:deskwand>"
    DESKSIM_BIN="$<TARGET_FILE:deskwand-desk>")
endif()
