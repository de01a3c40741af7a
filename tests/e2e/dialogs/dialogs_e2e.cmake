# The dialogs end to end: the real deskwand and deskwand-desk under Xvfb.
if(DESKWAND_GUI AND TARGET deskwand AND TARGET deskwand-desk)
  deskwand_add_test(dialogs_e2e_tests LABEL e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DialogsE2eTest.cpp
    LIBS deskwand_store Qt6::Widgets)
  target_compile_definitions(dialogs_e2e_tests PRIVATE
    DESKWAND_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  add_dependencies(dialogs_e2e_tests deskwand deskwand-desk)
endif()
