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

# A release build of the program's own code favours size (-Os): most of it
# runs now and then, and each page of it that start-up touches stays resident
# for the program's life. The code that runs for every pixel, every byte of
# the desk's stream or every heartbeat keeps the release build's -O3: its
# library or its files name themselves with deskwand_keep_fast.
#   deskwand_keep_fast(TARGET name) or deskwand_keep_fast(SOURCES file...)
function(deskwand_keep_fast)
  cmake_parse_arguments(arg "" "TARGET" "SOURCES" ${ARGN})
  if(arg_TARGET)
    set_property(TARGET ${arg_TARGET} PROPERTY DESKWAND_KEEP_FAST ON)
  endif()
  if(arg_SOURCES)
    set_property(SOURCE ${arg_SOURCES} APPEND PROPERTY COMPILE_OPTIONS $<$<CONFIG:Release>:-O3>)
  endif()
endfunction()

# Builds every target under `dir` (a folder already added) for size, apart
# from those kept fast; each function and object in its own section, so that
# the program's link can drop what nothing calls.
function(deskwand_build_for_size dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    target_compile_options(${target} PRIVATE
      $<$<CONFIG:Release>:-ffunction-sections -fdata-sections>)
    get_target_property(fast ${target} DESKWAND_KEEP_FAST)
    if(NOT fast)
      target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Os>)
    endif()
  endforeach()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    deskwand_build_for_size(${child})
  endforeach()
endfunction()
