# Tests of the Windows build itself; its programs run under Wine (the
# toolchain's emulator, which ctest puts in front of them).
set(module $<TARGET_FILE:zarnet_effect>)

add_test(NAME windows.ModuleExportsEffectMainAndImportsOnlySystemDlls
  COMMAND ${CMAKE_COMMAND} -DMODULE=${module} -DOBJDUMP=${CMAKE_OBJDUMP}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_pe_module.cmake)
add_test(NAME windows.ModuleCarriesThePropertyList
  COMMAND ${CMAKE_COMMAND} -DMODULE=${module} -DPIPL=${ZARNET_PIPL}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_pe_resources.cmake)
# The same resources as Windows itself reads them: the property list held to
# the host's facts about its Windows form, and the version strings found
# through the resource's translation pair.
add_executable(pipl_resource_facts pipl_resource_facts.cpp ${CMAKE_SOURCE_DIR}/tests/effect/pipl_facts.cpp)
target_include_directories(pipl_resource_facts PRIVATE ${CMAKE_SOURCE_DIR})
add_test(NAME windows.PropertyListResourceFollowsTheHostFacts
  COMMAND pipl_resource_facts ${module} ${CMAKE_SOURCE_DIR}/tests/effect/pipl_facts.tsv)
add_executable(version_strings version_strings.cpp)
target_link_libraries(version_strings PRIVATE version)
add_test(NAME windows.VersionStringsReadThroughTheTranslation
  COMMAND version_strings ${module} ${PROJECT_VERSION})
# The module renders every scene without error under Wine, on the device.
add_test(NAME windows.FramesRenderUnderWine
  COMMAND ${CMAKE_COMMAND} -DRUN=${CMAKE_CROSSCOMPILING_EMULATOR} -DPROGRAM=$<TARGET_FILE:frames_dump>
          -DMODULE=${module} -P ${CMAKE_CURRENT_SOURCE_DIR}/run_frames.cmake)
# No device (the ICD loader shown an empty vendor folder): the module still
# loads and renders transparent frames.
add_test(NAME windows.NoDeviceRendersTransparent
  COMMAND ${CMAKE_COMMAND} -DRUN=${CMAKE_CROSSCOMPILING_EMULATOR} -DPROGRAM=$<TARGET_FILE:frames_dump>
          -DMODULE=${module} -DNO_DEVICE=ON -P ${CMAKE_CURRENT_SOURCE_DIR}/run_frames.cmake)
# The render test's own guard: without a device its transparent frames fail it.
add_test(NAME windows.FramesRenderUnderWineFailWithoutADevice
  COMMAND ${CMAKE_COMMAND} -DRUN=${CMAKE_CROSSCOMPILING_EMULATOR} -DPROGRAM=$<TARGET_FILE:frames_dump>
          -DMODULE=${module} -DNO_DEVICE=ON -DDUMP=ON -P ${CMAKE_CURRENT_SOURCE_DIR}/run_frames.cmake)
set_tests_properties(windows.FramesRenderUnderWineFailWithoutADevice PROPERTIES TIMEOUT 900)

# Small modules with a broken, missing or sound property list, and the
# stand-in's answer to each.
set(real_pipl_rc ${CMAKE_CURRENT_BINARY_DIR}/real_pipl.rc)
file(WRITE ${real_pipl_rc} "LANGUAGE 9, 1\n16000 PiPL \"${ZARNET_PIPL}\"\n")
set_source_files_properties(${real_pipl_rc} PROPERTIES OBJECT_DEPENDS ${ZARNET_PIPL})
function(tiny_module name source)
  add_library(${name} MODULE ${source} ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/host/platform/${ZARNET_PLATFORM})
  target_link_libraries(${name} PRIVATE zarnet_sdk)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/modules)
  add_dependencies(${name} zarnet_pipl_file)
  add_dependencies(module_refusals ${name})
endfunction()
add_executable(module_refusals module_refusals.cpp)
target_link_libraries(module_refusals PRIVATE zarnet_standin)
add_dependencies(module_refusals zarnet_pipl_file)
tiny_module(refuse_no_pipl tiny_module.cpp)
tiny_module(refuse_wrong_kind tiny_module.cpp wrong_kind.rc)
tiny_module(refuse_no_windows_entry tiny_module.cpp no_windows_entry.rc)
tiny_module(refuse_missing_entry no_entry_module.cpp ${real_pipl_rc})
tiny_module(accept_tiny tiny_module.cpp ${real_pipl_rc})
add_test(NAME windows.StandinRefusesBrokenPropertyLists
  COMMAND module_refusals ${CMAKE_CURRENT_BINARY_DIR}/modules)
