# The resources of Zarnet.aex, read back by a peer tool (wrestool, of
# icoutils): the property list at type PiPL, id 16000, language 1033 is byte
# for byte the Zarnet.pipl the generator writes, and the version resource
# names the effect and its version.
# cmake -DMODULE=... -DPIPL=... -DVERSION=1.0.0 -P check_pe_resources.cmake
cmake_minimum_required(VERSION 3.25)
find_program(WRESTOOL wrestool REQUIRED)
string(RANDOM LENGTH 10 tag)
set(scratch "/tmp/zarnet-resources-${tag}")
file(MAKE_DIRECTORY "${scratch}")

# Resource names are case-blind on Windows; resource compilers store them upper case.
execute_process(COMMAND ${WRESTOOL} -x --raw --type=PIPL --name=16000 --language=1033 ${MODULE}
  OUTPUT_FILE "${scratch}/pipl" RESULT_VARIABLE rc)
execute_process(COMMAND ${WRESTOOL} -x --raw --type=16 --name=1 --language=1033 ${MODULE}
  OUTPUT_FILE "${scratch}/version" RESULT_VARIABLE rcVersion)
file(READ "${scratch}/pipl" extracted HEX)
file(READ "${PIPL}" expected HEX)
file(READ "${scratch}/version" version HEX)

set(problems "")
if(NOT rc EQUAL 0 OR extracted STREQUAL "")
  string(APPEND problems "\n  no resource PiPL 16000 in language 1033")
elseif(NOT extracted STREQUAL expected)
  string(APPEND problems "\n  the PiPL resource differs from ${PIPL}")
endif()

# Version strings are UTF-16LE: compare their hex forms.
function(utf16_hex text out)
  file(WRITE "${scratch}/text" "${text}")
  file(READ "${scratch}/text" hex HEX)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()
foreach(text "ProductName" "Zarnet" "FileVersion" "${VERSION}" "2D Zarnet Simulation - GPU Navier-Stokes")
  utf16_hex("${text}" needle)
  string(FIND "${version}" "${needle}" at)
  if(rcVersion EQUAL 0 AND at EQUAL -1)
    string(APPEND problems "\n  the version resource lacks \"${text}\"")
  elseif(NOT rcVersion EQUAL 0)
    string(APPEND problems "\n  no version resource")
    break()
  endif()
endforeach()

file(REMOVE_RECURSE "${scratch}")

if(problems)
  message(FATAL_ERROR "${MODULE}:${problems}")
endif()
