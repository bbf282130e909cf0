# The Khronos OpenCL headers (Debian's opencl-c-headers), as OPENCL_INCLUDE_DIR.
# A cross build must not put the machine's /usr/include on its include path
# (its C library headers would shadow the target's), so it gets a copy of
# the CL folder alone.
if(CMAKE_CROSSCOMPILING)
  find_path(ZARNET_HOST_CL_HEADERS CL/cl.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
  set(OPENCL_INCLUDE_DIR ${CMAKE_BINARY_DIR}/opencl-headers)
  file(COPY ${ZARNET_HOST_CL_HEADERS}/CL DESTINATION ${OPENCL_INCLUDE_DIR})
else()
  find_path(OPENCL_INCLUDE_DIR CL/cl.h REQUIRED)
endif()
