# Our own drawings, compiled into the programs that show them as the pixels a
# pixmap keeps (embed_bitmaps writes them from the PNGs at build time): the
# window's first icons need no image decoder in memory.
if(DESKWAND_GUI)
  add_executable(embed_bitmaps ${CMAKE_CURRENT_LIST_DIR}/EmbedBitmaps.cpp)
  target_link_libraries(embed_bitmaps PRIVATE Qt6::Gui)
  file(GLOB main_drawings CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/main/x1/*.png
       ${CMAKE_CURRENT_LIST_DIR}/main/x2/*.png)
  set(main_bitmaps ${PROJECT_BINARY_DIR}/generated/deskwand/MainBitmaps.cpp)
  add_custom_command(OUTPUT ${main_bitmaps}
    COMMAND embed_bitmaps ${main_bitmaps} ${main_drawings}
    DEPENDS embed_bitmaps ${main_drawings} VERBATIM)
  add_library(deskwand_resources_main OBJECT
    ${CMAKE_CURRENT_LIST_DIR}/main/Images.cpp
    ${main_bitmaps})
  target_link_libraries(deskwand_resources_main PUBLIC deskwand_platform Qt6::Widgets)
endif()
