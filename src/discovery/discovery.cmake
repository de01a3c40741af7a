# Desk discovery and network readiness: heartbeats, the desk table, the own address.
add_library(deskwand_discovery STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DeskInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Heartbeat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeskTitle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeskTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SocketWait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeartbeatService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostLookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OwnAddress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkWait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Network.cpp)
target_link_libraries(deskwand_discovery PUBLIC deskwand_platform)
# The start-up step that creates the desk connection, once that library is in the tree.
if(TARGET deskwand_desk)
  target_sources(deskwand_discovery PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/InitNetwork.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClientConnectionControl.cpp)
  target_link_libraries(deskwand_discovery PUBLIC deskwand_desk)
endif()
