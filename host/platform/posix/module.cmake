# Zarnet.so, with Zarnet.pipl beside it.
# Everything the module needs must resolve inside it or in the C/C++ runtime.
# (Not in sanitizer builds: their runtime lives in the executable that loads the module.)
if(NOT ZARNET_SANITIZE)
  target_link_options(zarnet_effect PRIVATE -Wl,--no-undefined)
endif()
