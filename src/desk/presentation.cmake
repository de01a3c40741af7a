# Presentation and input of the desk screen: frame buffer, device facts,
# DrawScreen on its three paths, pen and keyboard forwarding.
add_library(deskwand_presentation STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DeviceFacts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenPainter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputForwarder.cpp)
target_link_libraries(deskwand_presentation PUBLIC deskwand_desk deskwand_platform)
