deskwand_add_test(store_integration_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StoreProcessTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/StoreLockTest.cpp
  LIBS deskwand_store deskwand_platform_testing PkgConfig::SQLITE3)
# Shares the unit tests' temporary-store helpers.
target_include_directories(store_integration_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit/store)
