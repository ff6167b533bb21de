# Unpacks the release ZIP and checks what it holds: exactly the package's files, the header,
# the .def, the import library and the README as the source and the build have them, and a DLL
# whose exports are the header's functions and whose imports are the system's DLLs and the
# client library's.
#   -DZIP=file -DUNPACK_DIR=dir -DSOURCE_DIR=dir -DDLL=built zentrel.dll
#   -DIMPORT_LIBRARY=built import library -DOBJDUMP=path -DCLIENT_DLL=name
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "${ZIP} is missing: build the package target first "
                      "(cmake --build --preset windows-i686 --target package)")
endif()
file(TIMESTAMP "${ZIP}" zipTime "%s")
file(TIMESTAMP "${DLL}" dllTime "%s")
if(zipTime LESS dllTime)
  message(FATAL_ERROR "${ZIP} is older than ${DLL}: build the package target again")
endif()

file(REMOVE_RECURSE "${UNPACK_DIR}")
file(ARCHIVE_EXTRACT INPUT "${ZIP}" DESTINATION "${UNPACK_DIR}")
file(GLOB_RECURSE unpacked LIST_DIRECTORIES false RELATIVE "${UNPACK_DIR}" "${UNPACK_DIR}/*")
list(SORT unpacked)
get_filename_component(top "${ZIP}" NAME_WLE)
set(expected
  ${top}/README.txt
  ${top}/bin/zentrel.dll
  ${top}/include/zentrel/platform/win_types.h
  ${top}/include/zentrel/zentrel.h
  ${top}/lib/libzentrel.dll.a
  ${top}/lib/zentrel.def)
if(NOT unpacked STREQUAL expected)
  list(JOIN unpacked "\n  " got)
  message(FATAL_ERROR "${ZIP} holds:\n  ${got}")
endif()

set(root "${UNPACK_DIR}/${top}")
foreach(pair IN ITEMS
        "README.txt=${SOURCE_DIR}/packaging/README.txt"
        "include/zentrel/zentrel.h=${SOURCE_DIR}/include/zentrel/zentrel.h"
        "include/zentrel/platform/win_types.h=${SOURCE_DIR}/platform/include/platform/win_types.h"
        "lib/zentrel.def=${SOURCE_DIR}/src/zentrel.def"
        "lib/libzentrel.dll.a=${IMPORT_LIBRARY}")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 packaged)
  list(GET pair 1 original)
  file(SHA256 "${root}/${packaged}" packagedHash)
  file(SHA256 "${original}" originalHash)
  if(NOT packagedHash STREQUAL originalHash)
    message(FATAL_ERROR "${packaged} in the ZIP differs from ${original}")
  endif()
endforeach()

# The DLL is stripped, so it is compared by what a host sees of it.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -DHEADER=${root}/include/zentrel/zentrel.h
          -DLIBRARY=${root}/bin/zentrel.dll -DFORMAT=pe -DTOOL=${OBJDUMP}
          -DALLOWED_IMPORTS=${CLIENT_DLL}
          -P ${CMAKE_CURRENT_LIST_DIR}/../exports/check_exports.cmake
  COMMAND_ERROR_IS_FATAL ANY)
