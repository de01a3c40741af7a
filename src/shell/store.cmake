# The settings store: the registry kept in SQLite, and the settings' routines.
add_library(deskwand_store STATIC
  ${CMAKE_CURRENT_LIST_DIR}/RegistryStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsStore.cpp)
target_link_libraries(deskwand_store PUBLIC deskwand_platform PRIVATE PkgConfig::SQLITE3)
