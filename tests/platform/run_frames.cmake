# Runs frames_dump (through RUN, when given) on MODULE: into a temporary
# folder of its own that is removed afterwards, or, with NO_DEVICE, with the
# OpenCL loader shown an empty vendor folder and every frame expected
# transparent.
# cmake -DPROGRAM=... -DMODULE=... [-DRUN=...] [-DNO_DEVICE=ON] -P run_frames.cmake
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
  list(APPEND command --transparent)
else()
  list(APPEND command "${scratch}")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE rc)
file(REMOVE_RECURSE "${scratch}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "frames_dump on ${MODULE} failed (${rc})")
endif()
