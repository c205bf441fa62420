# add_pelmo_program(<name> [NO_LIBPELMO] [WINDOW])
# (installed into <prefix>/bin: the suite directory of an install is the folder of its programs)
# In pelmo/<name>/: main.cpp becomes the executable <name>; every other .cpp of the folder
# goes into the static library <name>_core, which the program's tests and benchmarks link.
# WINDOW builds a window program on the window layer (qwin/): with libpelmo it links
# pelmo_qw_suite, without it pelmo_qw alone; it is left out when PELMO_BUILD_WINDOW is OFF.
function(add_pelmo_program name)
  cmake_parse_arguments(ARG "NO_LIBPELMO;WINDOW" "" "" ${ARGN})
  if(ARG_WINDOW AND NOT PELMO_BUILD_WINDOW)
    return()
  endif()
  file(GLOB program_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(REMOVE_ITEM program_sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  if(program_sources)
    add_library(${name}_core STATIC ${program_sources})
  else()
    add_library(${name}_core INTERFACE)
  endif()
  get_target_property(core_type ${name}_core TYPE)
  if(core_type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  target_include_directories(${name}_core ${scope} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT ARG_NO_LIBPELMO)
    target_link_libraries(${name}_core ${scope} pelmo)
  endif()
  if(ARG_WINDOW)
    if(ARG_NO_LIBPELMO)
      target_link_libraries(${name}_core ${scope} pelmo_qw)
    else()
      target_link_libraries(${name}_core ${scope} pelmo_qw_suite)
    endif()
  endif()
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_core)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()

# pelmo_suite_file(<file> [DESTINATION <folder>])
# A file the programs look for in the suite directory (a help text, a command file): copied
# into build/bin, the build tree's suite directory, and installed beside the programs in
# <prefix>/bin, each under the folder given (relative to bin; none: bin itself). A relative
# <file> is one of the calling folder; a generated file may be named by its build path.
function(pelmo_suite_file file)
  cmake_parse_arguments(ARG "" "DESTINATION" "" ${ARGN})
  get_filename_component(source ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(file_name ${source} NAME)
  set(folder ${PROJECT_BINARY_DIR}/bin)
  set(destination bin)
  if(ARG_DESTINATION)
    string(APPEND folder /${ARG_DESTINATION})
    string(APPEND destination /${ARG_DESTINATION})
  endif()
  add_custom_command(OUTPUT ${folder}/${file_name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${folder}/${file_name}
    DEPENDS ${source} VERBATIM)
  string(MAKE_C_IDENTIFIER "suite_file_${destination}/${file_name}" target)
  add_custom_target(${target} ALL DEPENDS ${folder}/${file_name})
  install(FILES ${source} DESTINATION ${destination})
endfunction()
