# What a package of the three programs installs, and the Debian package that
# CPack makes of it (./run package). Paths are below the install prefix; the
# package installs to /usr.
include(GNUInstallDirs)

if(DESKWAND_GUI)
  install(TARGETS deskwand RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # deskwand looks for its share module in ../lib/deskwand from its own folder:
  # the same place whatever the system's library folder.
  install(TARGETS deskwand-share LIBRARY DESTINATION lib/deskwand)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/deskwand.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.deskwand.Deskwand.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/deskwand-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME deskwand.png)
  endforeach()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/deskwand.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
# deskwand finds the notifier next to itself.
install(TARGETS deskwand-desk deskwand-wakeup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages, compressed as Debian wants them.
set(man_pages)
foreach(page deskwand deskwand-desk deskwand-wakeup)
  set(out ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/man/${page}.1 > ${out}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/man/${page}.1 VERBATIM)
  list(APPEND man_pages ${out})
endforeach()
set(changelog ${CMAKE_BINARY_DIR}/man/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > ${changelog}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog VERBATIM)
add_custom_target(deskwand_man_pages ALL DEPENDS ${man_pages} ${changelog})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What the package holds, and all that `./run package` builds: CPack's
# install step then builds nothing more (no tests, no benchmarks).
add_custom_target(deskwand_package_contents)
add_dependencies(deskwand_package_contents deskwand-desk deskwand-wakeup deskwand_man_pages)
if(DESKWAND_GUI)
  add_dependencies(deskwand_package_contents deskwand deskwand-share)
endif()
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME deskwand)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Deskwand developers")
set(CPACK_PACKAGE_CONTACT "The Deskwand developers <maintainers@deskwand.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote for lighting control desks")
set(CPACK_PACKAGE_DESCRIPTION
  "Deskwand finds the lighting control desks on the network, mirrors one desk's
screen and sends the pen, keys and hardware buttons back to it. It joins the
network's chat and keeps working when the network drops or the device sleeps.
With a desk simulator for checking a network before the show.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SQLite is loaded while the settings file is open, so the library scan does not see it.
# The release link packs the program's relocations (DT_RELR), which the C
# library reads from 2.36 on; the scan goes by the symbols' versions alone.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsqlite3-0, libc6 (>= 2.36)")
# libcanberra is loaded at the first sound; without it a sound is a plain beep.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcanberra0, sound-theme-freedesktop")
include(CPack)

if(DESKWAND_GUI)
  # The install and the package, checked from the outside.
  add_test(NAME install COMMAND ${PROJECT_SOURCE_DIR}/tools/check-install.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install PROPERTIES LABELS integration RUN_SERIAL TRUE TIMEOUT 300)
endif()
