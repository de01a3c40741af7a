# The desk simulator: a library for in-process tests and the deskwand-desk program.
# Others include its headers as "desk-sim/SimulatedDesk.h".
find_package(nlohmann_json 3 REQUIRED)  # writes the event log
add_library(deskwand_desksim STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Chat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlPort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoDesk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeskCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeskEvent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeskEventLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeskWire.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Heartbeat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MulticastSender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReceiveChannel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SendChannel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimSocket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimulatedDesk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StationDatagrams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TinyFont.cpp)
target_include_directories(deskwand_desksim PUBLIC ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(deskwand_desksim PUBLIC deskwand_platform PRIVATE nlohmann_json::nlohmann_json)

add_executable(deskwand-desk ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(deskwand-desk PRIVATE deskwand_desksim)
