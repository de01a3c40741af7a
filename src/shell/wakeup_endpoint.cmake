# The wake-up notifier's receiving end and its registration (no Qt).
add_library(deskwand_wakeup_endpoint STATIC
  ${CMAKE_CURRENT_LIST_DIR}/WakeupEndpoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WakeupRegistration.cpp)
target_link_libraries(deskwand_wakeup_endpoint PUBLIC deskwand_platform)
