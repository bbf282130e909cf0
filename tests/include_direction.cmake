# Fails when a file includes a header from a folder it must not reach:
# within the module the arrow points down, host/ -> pipeline/ -> gpu/ ->
# kernels/; the stand-in and the render program use no module header; the
# benchmarks use the product (the module, the stand-in that drives it and the render program's own
# pieces), never a test header.
# Run as: cmake -DROOT=<source dir> -P include_direction.cmake
cmake_minimum_required(VERSION 3.25)

set(allowed_kernels kernels)
set(allowed_gpu gpu kernels)
set(allowed_pipeline pipeline gpu kernels sdk)
set(allowed_host host pipeline gpu kernels sdk)
set(allowed_standin standin sdk)
set(allowed_render render standin sdk)
set(allowed_bench bench host pipeline gpu kernels sdk render standin)

set(violations "")
foreach(folder kernels gpu pipeline host standin render bench)
  file(GLOB_RECURSE files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.cl")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" target "${line}")
      if(NOT target IN_LIST allowed_${folder})
        file(RELATIVE_PATH name "${ROOT}" "${file}")
        string(APPEND violations "\n  ${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes that point the wrong way:${violations}")
endif()
