# The chat on the network: datagram, rules, history and transport (no Qt).
add_library(deskwand_chat STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ChatDatagram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChatRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChatHistory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChatInbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChatTransport.cpp)
# deskwand_discovery gives DeviceTypeName for the header line.
target_link_libraries(deskwand_chat PUBLIC deskwand_platform deskwand_discovery)
