# The screen kept awake over D-Bus, against a private dbus-daemon and a
# screen saver service of the test's own; also through the main window.
if(DESKWAND_GUI)
  deskwand_add_test(screen_awake_gui_tests LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScreenAwakeTest.cpp
            ${PROJECT_SOURCE_DIR}/tests/gui/app/GuiMain.cpp
    LIBS deskwand_app_qt deskwand_resources_main deskwand_resources_dialogs
         deskwand_platform_testing deskwand_desksim Qt6::DBus)
endif()
