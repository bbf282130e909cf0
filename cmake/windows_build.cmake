# The Linux build also cross-builds the Windows module (Zarnet.aex, what users
# install) in build/windows with its own configure, so that one build and one
# test run cover both; its tests run under Wine.
option(ZARNET_WINDOWS "Cross-build the Windows module and test it under Wine" ON)
if(NOT ZARNET_WINDOWS OR ZARNET_SANITIZE OR ZARNET_FUZZ)
  set(ZARNET_WINDOWS OFF)
  return()
endif()

set(ZARNET_TOOLCHAIN ${CMAKE_SOURCE_DIR}/cmake/toolchain-mingw-w64-x86_64.cmake)
find_program(ZARNET_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(ZARNET_WINE wine)
if(NOT ZARNET_MINGW_CXX OR NOT ZARNET_WINE)
  message(FATAL_ERROR "The Windows module needs the MinGW-w64 cross compiler and Wine: "
                      "run scripts/setup.sh, or configure with -DZARNET_WINDOWS=OFF")
endif()

set(ZARNET_WINDOWS_BUILD ${CMAKE_BINARY_DIR}/windows)
set(ZARNET_WINE_RUN ${CMAKE_SOURCE_DIR}/cmake/wine_run.sh)
include(ExternalProject)
ExternalProject_Add(zarnet_windows
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${ZARNET_WINDOWS_BUILD}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${ZARNET_TOOLCHAIN} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  # The Windows side's own build decides what is out of date.
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")
