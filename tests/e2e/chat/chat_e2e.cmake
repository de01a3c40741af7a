# The chat window end to end: the real deskwand and deskwand-desk under Xvfb.
if(DESKWAND_GUI AND TARGET deskwand AND TARGET deskwand-desk)
  deskwand_add_test(chat_e2e_tests LABEL e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChatE2eTest.cpp
    LIBS Qt6::Widgets)
  target_compile_definitions(chat_e2e_tests PRIVATE
    DESKWAND_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  add_dependencies(chat_e2e_tests deskwand deskwand-desk)
endif()
