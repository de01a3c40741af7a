# The Qt side of the platform layer: mailbox, message boxes, window timers,
# input panel and the face that the main window and every dialog share.
if(DESKWAND_GUI)
  add_library(deskwand_platform_qt STATIC
    ${CMAKE_CURRENT_LIST_DIR}/qt/QtMessageTarget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/QtPrompter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/QtWindowTimers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/QtInputPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/FaceLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/FaceLayout.h
    ${CMAKE_CURRENT_LIST_DIR}/qt/MenuBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/MenuBar.h
    ${CMAKE_CURRENT_LIST_DIR}/qt/FullFaceDialog.cpp)
  target_link_libraries(deskwand_platform_qt PUBLIC deskwand_platform Qt6::Widgets)
endif()
