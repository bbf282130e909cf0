# The property list inside Zarnet.aex, read back by a peer tool (wrestool, of
# icoutils): the resource at type PiPL, id 16000, language 1033 is byte for
# byte the Zarnet.pipl the generator writes. (The version resource is read
# the way Windows reads it, by version_strings.)
# cmake -DMODULE=... -DPIPL=... -P check_pe_resources.cmake
cmake_minimum_required(VERSION 3.25)
find_program(WRESTOOL wrestool REQUIRED)
string(RANDOM LENGTH 10 tag)
set(scratch "/tmp/zarnet-resources-${tag}")
file(MAKE_DIRECTORY "${scratch}")

# Resource names are case-blind on Windows; resource compilers store them upper case.
execute_process(COMMAND ${WRESTOOL} -x --raw --type=PIPL --name=16000 --language=1033 ${MODULE}
  OUTPUT_FILE "${scratch}/pipl" RESULT_VARIABLE rc)
file(READ "${scratch}/pipl" extracted HEX)
file(READ "${PIPL}" expected HEX)
file(REMOVE_RECURSE "${scratch}")

if(NOT rc EQUAL 0 OR extracted STREQUAL "")
  message(FATAL_ERROR "${MODULE}: no resource PiPL 16000 in language 1033")
elseif(NOT extracted STREQUAL expected)
  message(FATAL_ERROR "${MODULE}: the PiPL resource differs from ${PIPL}")
endif()
