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
