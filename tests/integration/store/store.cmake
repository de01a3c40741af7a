deskwand_add_test(store_integration_tests LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StoreProcessTest.cpp
  LIBS deskwand_store deskwand_platform_testing)
