# The stand-in for the handheld OS, without Qt.
add_library(deskwand_platform STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ErrorBoxes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix/SystemClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix/CanberraSounds.cpp)
target_include_directories(deskwand_platform PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(deskwand_platform PUBLIC Threads::Threads PRIVATE PkgConfig::CANBERRA)

# Test doubles: a pumped message queue, a scripted prompter, a sound recorder, a fake clock.
add_library(deskwand_platform_testing STATIC
  ${CMAKE_CURRENT_LIST_DIR}/testing/QueueMessageTarget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testing/ScriptedPrompter.cpp)
target_link_libraries(deskwand_platform_testing PUBLIC deskwand_platform)
