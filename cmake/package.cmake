# The package users install: Zarnet-<version>-win64.zip holding Zarnet.aex,
# how to install it, the licence and the notices of the runtime linked into
# the module.   cmake --build build-windows --target package
install(TARGETS zarnet_effect LIBRARY DESTINATION . RUNTIME DESTINATION .)
configure_file(${CMAKE_SOURCE_DIR}/packaging/INSTALL.txt ${CMAKE_BINARY_DIR}/packaging/INSTALL.txt @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/INSTALL.txt ${CMAKE_SOURCE_DIR}/LICENSE.txt DESTINATION .)
# Debian's copyright files of the cross compiler's runtime name every licence
# of what the module links in.
foreach(notice mingw-w64-x86-64-dev gcc-mingw-w64-x86-64-posix-runtime)
  if(NOT EXISTS /usr/share/doc/${notice}/copyright)
    message(FATAL_ERROR "missing /usr/share/doc/${notice}/copyright: run scripts/setup.sh")
  endif()
  install(FILES /usr/share/doc/${notice}/copyright DESTINATION third-party RENAME ${notice}.txt)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Zarnet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME Zarnet-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
