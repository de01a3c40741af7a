deskwand_add_test(store_unit_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsStoreTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/StoreRestTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RecentAddressesTest.cpp
  LIBS deskwand_store deskwand_platform_testing)
