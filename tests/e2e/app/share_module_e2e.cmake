# deskwand with its share module missing, broken or of another build, and
# with its own: --serve names the file and why, or the module answers.
deskwand_add_e2e_test(share_module_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShareModuleE2eTest.cpp)
if(TARGET share_module_e2e_tests)
  add_library(deskwand_foreign_share MODULE ${CMAKE_CURRENT_LIST_DIR}/ForeignShareModule.cpp)
  target_include_directories(deskwand_foreign_share PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(deskwand_foreign_share PROPERTIES
    PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(share_module_e2e_tests deskwand_foreign_share)
  target_compile_definitions(share_module_e2e_tests PRIVATE
    FOREIGN_SHARE_MODULE="$<TARGET_FILE:deskwand_foreign_share>")
endif()
