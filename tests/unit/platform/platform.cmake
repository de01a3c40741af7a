deskwand_add_test(platform_unit_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ByteIOTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/QueueMessageTargetTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FaceGeometryTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CanberraSoundsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LineSocketTest.cpp
  LIBS deskwand_platform_testing)
