# Adds every direct subfolder of DIR that has a CMakeLists.txt.
function(deskwand_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# Includes every *.cmake fragment of the calling folder, in name order.
macro(deskwand_include_fragments)
  file(GLOB _fragments ${CMAKE_CURRENT_LIST_DIR}/*.cmake)
  list(SORT _fragments)
  foreach(_fragment IN LISTS _fragments)
    include(${_fragment})
  endforeach()
endmacro()

# deskwand_add_test(NAME LABEL unit|integration|gui|e2e|netns SOURCES ... LIBS ...)
# Integration, gui and e2e tests share loopback ports and multicast groups,
# so they run one at a time. Netns tests work in network namespaces of their
# own and may run beside the others; a link kept down for a minute needs the
# longer time-out.
function(deskwand_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(props LABELS ${T_LABEL} TIMEOUT 120)
  if(T_LABEL STREQUAL "netns")
    set(props LABELS ${T_LABEL} TIMEOUT 240)
  elseif(NOT T_LABEL STREQUAL "unit")
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  set_property(GLOBAL APPEND PROPERTY DESKWAND_TESTS_${T_LABEL} ${name})
endfunction()
