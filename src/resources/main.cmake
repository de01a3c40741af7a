# Our own drawings, compiled into the programs that show them. An object
# library, so the resources register themselves in every program that links it.
if(DESKWAND_GUI)
  add_library(deskwand_resources_main OBJECT
    ${CMAKE_CURRENT_LIST_DIR}/main/main.qrc
    ${CMAKE_CURRENT_LIST_DIR}/main/Images.cpp)
  target_link_libraries(deskwand_resources_main PUBLIC deskwand_platform Qt6::Widgets)
endif()
