# The chat window's logic without Qt (deskwand_chat_window).
add_library(deskwand_chat_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ChatWindow.cpp)
target_link_libraries(deskwand_chat_window PUBLIC deskwand_platform)

# The chat window and its help (Qt).
if(DESKWAND_GUI)
  add_library(deskwand_chat_window_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/CChatDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CChatHelpDlg.cpp)
  target_link_libraries(deskwand_chat_window_ui PUBLIC deskwand_chat_window deskwand_platform_qt
                        deskwand_resources_dialogs Qt6::Widgets)
endif()

# The chat window's ports over the program's own objects (for the application object).
add_library(deskwand_chat_window_wiring STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ChatWindowCorePorts.cpp)
target_link_libraries(deskwand_chat_window_wiring PUBLIC deskwand_chat_window deskwand_chat
                      deskwand_shell_core deskwand_platform)
