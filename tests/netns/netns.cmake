# Two hosts on one machine (root): network namespaces joined by a veth pair,
# the remote in one, the desk simulator program in the other. The namespaces
# are the tests' own, so these may run beside other tests.
if(TARGET deskwand-desk AND TARGET deskwand_app)
  add_library(deskwand_netns_testing STATIC ${CMAKE_CURRENT_LIST_DIR}/TwoHosts.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/SwitchedHosts.cpp)
  target_include_directories(deskwand_netns_testing PUBLIC ${PROJECT_SOURCE_DIR}/tests)

  # The remote's core in the test process.
  deskwand_add_test(netns_core_tests LABEL netns
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TwoHostsCoreTest.cpp
    LIBS deskwand_netns_testing deskwand_app deskwand_desksim deskwand_platform_testing)
  add_dependencies(netns_core_tests deskwand-desk)

  # The network moving under the remote's core: interfaces, addresses, a snooping switch.
  deskwand_add_test(netns_moves_tests LABEL netns
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetworkMovesTest.cpp
    LIBS deskwand_netns_testing deskwand_app deskwand_desksim deskwand_platform_testing)
  add_dependencies(netns_moves_tests deskwand-desk)
  target_compile_definitions(netns_moves_tests PRIVATE DESKSIM_BIN="$<TARGET_FILE:deskwand-desk>")
  target_compile_definitions(netns_core_tests PRIVATE
    DESKSIM_BIN="$<TARGET_FILE:deskwand-desk>")

  # The real deskwand under Xvfb.
  if(DESKWAND_GUI)
    deskwand_add_test(netns_e2e_tests LABEL netns
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/TwoHostsE2ETest.cpp
      LIBS deskwand_netns_testing deskwand_desksim Qt6::Gui)
    add_dependencies(netns_e2e_tests deskwand deskwand-desk)
    target_compile_definitions(netns_e2e_tests PRIVATE
      DESKWAND_BIN="$<TARGET_FILE:deskwand>"
      DESKSIM_BIN="$<TARGET_FILE:deskwand-desk>")
  endif()
endif()
