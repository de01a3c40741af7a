# The window's side of the browser remote's bench (bench/browser_remote.mjs):
# a watcher that reads one pixel of the X screen the moment it changes.
if(DESKWAND_GUI)
  pkg_check_modules(XCB IMPORTED_TARGET xcb)
  if(XCB_FOUND)
    add_executable(x_pixel_wait ${CMAKE_CURRENT_LIST_DIR}/x_pixel_wait.cpp)
    target_link_libraries(x_pixel_wait PRIVATE PkgConfig::XCB)
    set_target_properties(x_pixel_wait PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endif()
endif()
