# Renders the reference frames through the stand-in (REFERENCE on MODULE),
# then runs the facts-only host (HOST, through RUN when given) on
# HOST_MODULE against them, in a temporary folder of its own that is removed
# afterwards.
# cmake -DREFERENCE=... -DMODULE=... -DHOST=... -DHOST_MODULE=... [-DRUN=...] -P run_raw_host.cmake
cmake_minimum_required(VERSION 3.25)

string(RANDOM LENGTH 10 tag)
set(scratch "$ENV{TMPDIR}")
if(NOT scratch)
  set(scratch /tmp)
endif()
set(scratch "${scratch}/zarnet-hostabi-${tag}")
file(MAKE_DIRECTORY "${scratch}")

execute_process(COMMAND ${REFERENCE} ${MODULE} "${scratch}/reference" RESULT_VARIABLE rcReference)
set(rcHost "not run")
if(rcReference EQUAL 0)
  set(command ${HOST} ${HOST_MODULE} "${scratch}/reference")
  if(RUN)
    set(command ${RUN} ${command})
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE rcHost)
endif()
file(REMOVE_RECURSE "${scratch}")
if(NOT rcReference EQUAL 0)
  message(FATAL_ERROR "the reference frames of the stand-in failed (${rcReference})")
endif()
if(NOT rcHost EQUAL 0)
  message(FATAL_ERROR "the facts-only host on ${HOST_MODULE} failed (${rcHost})")
endif()
