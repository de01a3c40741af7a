# The program's windows under a Wayland compositor. Not one of ctest's tests:
# tools/wayland-tier.sh starts a headless compositor and runs it there.
if(DESKWAND_GUI)
  add_executable(wayland_gui_tests ${CMAKE_CURRENT_LIST_DIR}/WaylandTest.cpp
                                   ${PROJECT_SOURCE_DIR}/tests/gui/app/GuiMain.cpp)
  target_link_libraries(wayland_gui_tests PRIVATE deskwand_app_qt deskwand_resources_main
                        deskwand_resources_dialogs deskwand_platform_testing deskwand_desksim
                        Qt6::Test GTest::gtest GTest::gmock)
  set_target_properties(wayland_gui_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                     ${CMAKE_BINARY_DIR}/tests)
endif()
