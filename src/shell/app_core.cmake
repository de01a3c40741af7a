# The application's decisions without Qt: key table and pre-translation,
# main-window logic, start-up, lost-connection dialog logic.
add_library(deskwand_shell_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/VirtualKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyPreTranslator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LostConnectionLogic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartUp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainFrameLogic.cpp)
target_link_libraries(deskwand_shell_core PUBLIC deskwand_presentation deskwand_platform)
