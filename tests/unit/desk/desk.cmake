deskwand_add_test(desk_unit_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeskProtocolTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ScreenDecoderTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DeskChannelTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ControlRequestTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CommandReaderTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ReceiveLoopTest.cpp
  LIBS deskwand_desk deskwand_platform_testing)
