if(DESKWAND_GUI)
  deskwand_add_test(chat_window_gui_tests LABEL gui
    SOURCES ${PROJECT_SOURCE_DIR}/tests/gui/settings/DialogsGuiMain.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ChatDlgGuiTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ChatDlgWiringGuiTest.cpp
    LIBS deskwand_chat_qt deskwand_app deskwand_resources_main deskwand_resources_dialogs Qt6::Test
         deskwand_platform_testing)
endif()
