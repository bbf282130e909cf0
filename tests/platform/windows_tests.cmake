# Tests of the Windows build itself; its programs run under Wine (the
# toolchain's emulator, which ctest puts in front of them).
set(module $<TARGET_FILE:zarnet_effect>)

add_test(NAME windows.ModuleExportsEffectMainAndImportsOnlySystemDlls
  COMMAND ${CMAKE_COMMAND} -DMODULE=${module} -DOBJDUMP=${CMAKE_OBJDUMP}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_pe_module.cmake)
add_test(NAME windows.ModuleCarriesThePropertyListAndVersion
  COMMAND ${CMAKE_COMMAND} -DMODULE=${module} -DPIPL=$<TARGET_FILE_DIR:zarnet_effect>/Zarnet.pipl -DVERSION=${PROJECT_VERSION}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_pe_resources.cmake)
add_test(NAME windows.LayoutTablePrints COMMAND layout_table)
# The module renders every scene without error under Wine, on the device.
add_test(NAME windows.FramesRenderUnderWine
  COMMAND ${CMAKE_COMMAND} -DRUN=${CMAKE_CROSSCOMPILING_EMULATOR} -DPROGRAM=$<TARGET_FILE:frames_dump>
          -DMODULE=${module} -P ${CMAKE_CURRENT_SOURCE_DIR}/run_frames.cmake)
# No device (the ICD loader shown an empty vendor folder): the module still
# loads and renders transparent frames.
add_test(NAME windows.NoDeviceRendersTransparent
  COMMAND ${CMAKE_COMMAND} -DRUN=${CMAKE_CROSSCOMPILING_EMULATOR} -DPROGRAM=$<TARGET_FILE:frames_dump>
          -DMODULE=${module} -DNO_DEVICE=ON -P ${CMAKE_CURRENT_SOURCE_DIR}/run_frames.cmake)
set_tests_properties(windows.FramesRenderUnderWine windows.NoDeviceRendersTransparent PROPERTIES TIMEOUT 900)
