# The desk connection core: sockets, protocol, ClientConnection, receive loop, decoding.
add_library(deskwand_desk STATIC
  ${CMAKE_CURRENT_LIST_DIR}/StreamSocket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeskChannel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeskProtocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenSignal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClientConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReceiveLoop.cpp)
target_link_libraries(deskwand_desk PUBLIC deskwand_platform)
