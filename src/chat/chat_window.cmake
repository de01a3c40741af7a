# The chat window's logic without Qt (deskwand_chat_window).
add_library(deskwand_chat_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ChatWindow.cpp)
target_link_libraries(deskwand_chat_window PUBLIC deskwand_platform)
