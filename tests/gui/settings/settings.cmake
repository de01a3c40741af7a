if(DESKWAND_GUI)
  deskwand_add_test(settings_gui_tests LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DialogsGuiMain.cpp
            ${CMAKE_CURRENT_LIST_DIR}/SettingsSheetGuiTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/TeachLearnGuiTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/HelpSheetGuiTest.cpp
    LIBS deskwand_settings_qt deskwand_resources_main deskwand_resources_dialogs Qt6::Test
         deskwand_platform_testing)
endif()
