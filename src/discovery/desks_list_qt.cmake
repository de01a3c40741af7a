# The available-desks list widget of the main window.
if(DESKWAND_GUI)
  add_library(deskwand_desks_list_qt STATIC
    ${CMAKE_CURRENT_LIST_DIR}/CDesksList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CDesksList.h)
  target_link_libraries(deskwand_desks_list_qt PUBLIC deskwand_discovery Qt6::Widgets)
  # Its icons come from the resources, which the program links.
  target_include_directories(deskwand_desks_list_qt PRIVATE ${PROJECT_SOURCE_DIR}/src)
endif()
