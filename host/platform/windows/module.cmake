# Zarnet.aex: a 64-bit DLL carrying its property list (resource PiPL 16000,
# language 1033) and a version resource. The C++ runtime, libgcc and
# winpthread are linked in, so the file is all a user installs.
enable_language(RC)
set(ZARNET_RC ${CMAKE_CURRENT_BINARY_DIR}/zarnet.rc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/zarnet.rc.in ${ZARNET_RC} @ONLY)
target_sources(zarnet_effect PRIVATE ${ZARNET_RC})
set_source_files_properties(${ZARNET_RC} PROPERTIES OBJECT_DEPENDS ${ZARNET_PIPL})
set_target_properties(zarnet_effect PROPERTIES SUFFIX ".aex")
target_link_options(zarnet_effect PRIVATE -Wl,--no-undefined)
