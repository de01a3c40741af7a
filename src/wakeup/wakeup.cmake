# The wake-up notifier. It links nothing of the program: the meeting point is
# a header of the shell.
add_executable(deskwand-wakeup ${CMAKE_CURRENT_LIST_DIR}/WakeupMain.cpp)
target_include_directories(deskwand-wakeup PRIVATE ${PROJECT_SOURCE_DIR}/src)
# The sleep hook that starts registered notifiers after a resume. systemd
# reads /usr/lib/systemd/system-sleep: set an absolute folder when the
# install prefix is elsewhere.
set(DESKWAND_SYSTEM_SLEEP_DIR lib/systemd/system-sleep CACHE STRING
    "Folder of systemd's system-sleep hooks")
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/systemd/deskwand-wakeup.sleep
        DESTINATION ${DESKWAND_SYSTEM_SLEEP_DIR} RENAME deskwand-wakeup)
