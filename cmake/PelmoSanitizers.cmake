# The checking builds: PELMO_SANITIZE compiles everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (any undefined behaviour stops the program), PELMO_BUILD_FUZZ adds
# the libFuzzer targets of fuzz/ over the same instrumented library (clang only).
option(PELMO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PELMO_BUILD_FUZZ "Build the libFuzzer targets of fuzz/ (clang, implies PELMO_SANITIZE)" OFF)

if(PELMO_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PELMO_BUILD_FUZZ needs clang (libFuzzer): configure with "
                        "-DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(PELMO_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Line tables are all a sanitizer's report needs to name the file and line of each frame; full
# debugging information would double the build's time.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(pelmo_sanitize_debug_info -gline-tables-only)
else()
  set(pelmo_sanitize_debug_info -g1)
endif()
if(PELMO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer ${pelmo_sanitize_debug_info})
  add_link_options(-fsanitize=address,undefined)
endif()
