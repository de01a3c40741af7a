# The main window, its dialogs and the Qt platform layer under Qt's offscreen platform.
if(DESKWAND_GUI)
  deskwand_add_test(app_gui_tests LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GuiMain.cpp
            ${CMAKE_CURRENT_LIST_DIR}/QtPlatformTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/MainFrameTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/DialogsTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/TouchTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/DesksListTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/DrawingsTest.cpp
    LIBS deskwand_app_qt deskwand_resources_main deskwand_resources_dialogs
         deskwand_platform_testing deskwand_desksim Qt6::Test PkgConfig::SQLITE3)
  # Another program's hold on the settings file.
  target_include_directories(app_gui_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit/store)
  target_compile_definitions(app_gui_tests PRIVATE DESKWAND_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
