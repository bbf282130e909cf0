# The Linux side: the Windows build's own tests join this build's, and the
# two builds' outputs are compared.
if(NOT ZARNET_WINDOWS)
  return()
endif()

# ctest reads the Windows build's test list as part of this one's.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/windows_tests.cmake "subdirs(\"${ZARNET_WINDOWS_BUILD}\")\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/windows_tests.cmake)

set(windows_bin ${ZARNET_WINDOWS_BUILD}/tests/platform)
add_test(NAME windows.FramesEqualLinuxFrames
  COMMAND ${CMAKE_COMMAND} -DLINUX_PROGRAM=$<TARGET_FILE:frames_dump> -DLINUX_MODULE=$<TARGET_FILE:zarnet_effect>
          -DWINDOWS_PROGRAM=${windows_bin}/frames_dump.exe -DWINDOWS_MODULE=${ZARNET_WINDOWS_BUILD}/host/Zarnet.aex
          -DRUN=${ZARNET_WINE_RUN} -P ${CMAKE_CURRENT_SOURCE_DIR}/compare_frames.cmake)
set_tests_properties(windows.FramesEqualLinuxFrames PROPERTIES TIMEOUT 1200)
