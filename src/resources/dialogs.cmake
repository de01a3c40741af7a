# The dialogs' drawings, compiled into the programs that show them. An object
# library, so the resources register themselves in every program that links it.
if(DESKWAND_GUI)
  add_library(deskwand_resources_dialogs OBJECT
    ${CMAKE_CURRENT_LIST_DIR}/dialogs/dialogs.qrc
    ${CMAKE_CURRENT_LIST_DIR}/dialogs/DialogImages.cpp)
  target_link_libraries(deskwand_resources_dialogs PUBLIC deskwand_resources_main deskwand_platform
                        Qt6::Widgets)
endif()
