# Builds the C consumer with the cross compiler against the unpacked ZIP alone (its header and
# import library), into a folder holding it, the ZIP's zentrel.dll and the client library's DLL,
# where Windows finds them.
#   -DROOT=unpacked package -DC_COMPILER=path -DSOURCE=consumer.c -DCLIENT_DLL=path -DOUT_DIR=dir
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(
  COMMAND "${C_COMPILER}" -std=c11 -Wall -Wextra -Wpedantic -Werror -I${ROOT}/include
          "${SOURCE}" ${ROOT}/lib/libzentrel.dll.a -static -o ${OUT_DIR}/consumer.exe
  COMMAND_ERROR_IS_FATAL ANY)
file(COPY "${ROOT}/bin/zentrel.dll" "${CLIENT_DLL}" DESTINATION "${OUT_DIR}")
