# Reads every #include "folder/..." line of the library's sources and fails on one that runs
# upward: each folder of src/ may include only from itself and the folders below it in LAYERS
# (bottom first). A folder missing from the list fails too, so a new folder gets its place.
# Run as: cmake -DSOURCE_DIR=<src> -P check_layers.cmake
set(LAYERS base com value frontend binding interp catalogue host)

file(GLOB folders LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(failures "")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    continue()
  endif()
  list(FIND LAYERS "${folder}" rank)
  if(rank EQUAL -1)
    string(APPEND failures "src/${folder}: a folder with no place in the layer order\n")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
       "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "\"([A-Za-z_]+)/")
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      list(FIND LAYERS "${target}" target_rank)
      if(target_rank EQUAL -1)
        continue()  # platform/, zentrel/ and the like: outside the system's layers
      endif()
      if(target_rank GREATER rank)
        string(APPEND failures "src/${source}: ${line} runs upward (${folder} is below ${target})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes against the layer order ${LAYERS}:\n${failures}")
endif()
message(STATUS "Includes follow the layer order ${LAYERS}")
