# Settings sheet and pages, teach and learn dialogs, help sheets.
# deskwand_settings is the dialogs' logic without Qt; deskwand_settings_ui the Qt dialogs.
add_library(deskwand_settings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ActionButtons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ButtonsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChatPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurrentIpsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HelpTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LearnSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsSheetLogic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeachButtons.cpp)
target_link_libraries(deskwand_settings PUBLIC deskwand_platform)

if(DESKWAND_GUI)
  add_library(deskwand_settings_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/CBtnSettingsDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CChatSettingsDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CHelpTextDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CIPSettingsDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CLearnDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CMainHelpSheet.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSettingsSheet.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CShortcutSettingsDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CTeachDlg.cpp)
  target_link_libraries(deskwand_settings_ui PUBLIC deskwand_settings deskwand_platform_qt
                        deskwand_resources_dialogs Qt6::Widgets)
endif()

# The dialogs' ports over the program's own objects (for the application object).
add_library(deskwand_settings_wiring STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SettingsCorePorts.cpp)
target_link_libraries(deskwand_settings_wiring PUBLIC deskwand_settings deskwand_chat_window_wiring
                      deskwand_store deskwand_desk deskwand_discovery deskwand_shell_core)
