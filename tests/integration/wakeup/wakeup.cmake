deskwand_add_test(wakeup_integration_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WakeupTest.cpp
  LIBS deskwand_wakeup deskwand_platform_testing)
target_compile_definitions(wakeup_integration_tests PRIVATE
  DESKWAND_WAKEUP_BINARY="$<TARGET_FILE:deskwand-wakeup>"
  DESKWAND_SLEEP_HOOK="${PROJECT_SOURCE_DIR}/packaging/systemd/deskwand-wakeup.sleep")
add_dependencies(wakeup_integration_tests deskwand-wakeup)
