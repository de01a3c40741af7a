# The deskwand program: the application object, the main window and the two
# waiting dialogs over the core libraries.
if(DESKWAND_GUI)
  add_library(deskwand_shell_qt STATIC
    ${CMAKE_CURRENT_LIST_DIR}/CHandheldApp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CMainFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CLostConnectionDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CNetworkWaitDlg.cpp)
  target_link_libraries(deskwand_shell_qt PUBLIC
    deskwand_desks_list_qt deskwand_platform_qt deskwand_chat_window_ui deskwand_settings_ui
    deskwand_chat_window_wiring deskwand_settings_wiring deskwand_wakeup_endpoint
    deskwand_shell_core deskwand_store deskwand_discovery deskwand_desk deskwand_presentation
    deskwand_chat deskwand_platform Qt6::Widgets)

  add_executable(deskwand ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
  target_link_libraries(deskwand PRIVATE deskwand_shell_qt deskwand_resources_main
                        deskwand_resources_dialogs)
endif()
