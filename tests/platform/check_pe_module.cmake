# Zarnet.aex is a PE32+ x86-64 DLL exporting EffectMain alone and importing
# nothing but Windows' own DLLs (the C++ runtime is linked in).
# cmake -DMODULE=... -DOBJDUMP=... -P check_pe_module.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${MODULE}")
endif()

set(problems "")
if(NOT dump MATCHES "file format pei-x86-64" OR NOT dump MATCHES "Magic[ \t]+020b")
  string(APPEND problems "\n  not a PE32+ x86-64 image")
endif()
# IMAGE_FILE_DLL (0x2000) in the file header's characteristics.
string(REGEX MATCH "Characteristics 0x([0-9a-fA-F]+)" unused "${dump}")
set(dllBit 0)
if(CMAKE_MATCH_1)
  math(EXPR dllBit "0x${CMAKE_MATCH_1} & 0x2000")
endif()
if(NOT dllBit)
  string(APPEND problems "\n  not marked as a DLL")
endif()

# Export table: lines "[ n] name" after "[Ordinal/Name Pointer] Table".
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)*)" table "${dump}")
string(REGEX MATCHALL "\\] [A-Za-z_0-9@]+" names "${CMAKE_MATCH_1}")
list(TRANSFORM names REPLACE "^\\] " "")
if(NOT names STREQUAL "EffectMain")
  string(APPEND problems "\n  exports: '${names}', expected EffectMain alone")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "^DLL Name: " "")
list(TRANSFORM imports TOUPPER)
list(SORT imports)
if(NOT imports STREQUAL "KERNEL32.DLL;MSVCRT.DLL")
  string(APPEND problems "\n  imports: '${imports}', expected KERNEL32.dll and msvcrt.dll alone")
endif()

if(problems)
  message(FATAL_ERROR "${MODULE}:${problems}")
endif()
