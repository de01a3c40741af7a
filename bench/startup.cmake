# Start-up time and resident memory of deskwand beside a bare Qt Widgets
# window of the same size, on an X display (startup_bench starts an Xvfb
# when there is none).
if(DESKWAND_GUI)
  pkg_check_modules(XCB IMPORTED_TARGET xcb)
  add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
  target_include_directories(bare_window PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(bare_window PRIVATE Qt6::Widgets)
  set_target_properties(bare_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(XCB_FOUND)
    add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
    target_link_libraries(startup_bench PRIVATE PkgConfig::XCB)
    add_dependencies(startup_bench bare_window deskwand)
    set_target_properties(startup_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endif()
endif()
