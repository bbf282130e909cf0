# Runs frames_dump (through RUN, when given) on MODULE: into a temporary
# folder of its own that is removed afterwards, every frame expected to show
# smoke; or, with NO_DEVICE, with the OpenCL loader shown an empty vendor
# folder and every frame expected transparent. NO_DEVICE with DUMP asks for
# the frames into the folder all the same: the run must then fail, saying its
# frames are transparent, as a render test on a module without a device must.
# cmake -DPROGRAM=... -DMODULE=... [-DRUN=...] [-DNO_DEVICE=ON [-DDUMP=ON]] -P run_frames.cmake
cmake_minimum_required(VERSION 3.25)

string(RANDOM LENGTH 10 tag)
set(scratch "$ENV{TMPDIR}")
if(NOT scratch)
  set(scratch /tmp)
endif()
set(scratch "${scratch}/zarnet-frames-${tag}")
file(MAKE_DIRECTORY "${scratch}")

set(command ${PROGRAM} ${MODULE})
if(RUN)
  set(command ${RUN} ${command})
endif()
if(NO_DEVICE)
  file(MAKE_DIRECTORY "${scratch}/no-vendors")
  set(ENV{OCL_ICD_VENDORS} "${scratch}/no-vendors")
endif()
if(NO_DEVICE AND NOT DUMP)
  list(APPEND command --transparent)
else()
  list(APPEND command "${scratch}/frames")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE rc ERROR_VARIABLE said)
file(REMOVE_RECURSE "${scratch}")
if(NO_DEVICE AND DUMP)
  string(FIND "${said}" "transparent, as frames are when the module found no device" found)
  if(rc EQUAL 0 OR found EQUAL -1)
    message(FATAL_ERROR "frames_dump on ${MODULE} without a device did not fail on its transparent frames "
                        "(${rc}):\n${said}")
  endif()
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "frames_dump on ${MODULE} failed (${rc}):\n${said}")
endif()
