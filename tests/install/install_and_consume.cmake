# Installs the build into a fresh prefix, checks the installed tree, then configures, builds
# and runs the C consumer against it twice: through find_package(zentrel) and through
# pkg-config.
#   -DBUILD_DIR=dir -DWORK_DIR=dir -DCONSUMER_DIR=dir -DLIBDIR=lib -DINCLUDEDIR=include
#   -DGENERATOR=name -DC_COMPILER=path -DOBJDUMP=path [-DSANITIZE=address,undefined]
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# The library and its header, nothing more: no tool, test or platform header beyond the one the
# public header includes.
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${prefix}" "${prefix}/*")
list(SORT installed)
set(expected
  ${INCLUDEDIR}/zentrel/platform/win_types.h
  ${INCLUDEDIR}/zentrel/zentrel.h
  ${LIBDIR}/cmake/zentrel/zentrelConfig.cmake
  ${LIBDIR}/cmake/zentrel/zentrelConfigVersion.cmake
  ${LIBDIR}/cmake/zentrel/zentrelTargets-CONFIG.cmake
  ${LIBDIR}/cmake/zentrel/zentrelTargets.cmake
  ${LIBDIR}/libzentrel.so
  ${LIBDIR}/libzentrel.so.0
  ${LIBDIR}/libzentrel.so.0.1.0
  ${LIBDIR}/pkgconfig/zentrel.pc
  ${LIBDIR}/zentrel/libtessora_api.so
  ${LIBDIR}/zentrel/libwinplat.so)
# One file per build type: its name is the configuration's.
string(REGEX REPLACE "zentrelTargets-[a-z]+\\.cmake" "zentrelTargets-CONFIG.cmake" seen
       "${installed}")
if(NOT seen STREQUAL expected)
  list(JOIN installed "\n  " got)
  message(FATAL_ERROR "the installed tree holds:\n  ${got}")
endif()

# Reads a SONAME and a run path (RUNPATH or RPATH) from an ELF file's dynamic section.
function(read_dynamic file)
  execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dynamic
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "SONAME +([^\n]*)" _ "${dynamic}")
  set(soname "${CMAKE_MATCH_1}" PARENT_SCOPE)
  string(REGEX MATCH "R(UN)?PATH +([^\n]*)" _ "${dynamic}")
  set(runpath "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# Its own name to the loader, and a run path inside the installed tree: a path into the build
# would let the consumers below run with libraries the install left out.
read_dynamic("${prefix}/${LIBDIR}/libzentrel.so.0.1.0")
if(NOT soname STREQUAL "libzentrel.so.0" OR NOT runpath STREQUAL "$ORIGIN/zentrel")
  message(FATAL_ERROR "installed libzentrel.so: SONAME \"${soname}\", run path \"${runpath}\"")
endif()

# The consumer under the sanitizers of the build: the library's runtime must come first.
set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=${SANITIZE} -fno-sanitize-recover=all")
endif()
set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
foreach(find IN ITEMS package pkg-config)
  set(build "${WORK_DIR}/consumer-${find}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${build}" -G "${GENERATOR}"
            -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_C_FLAGS=${flags} -DCMAKE_EXE_LINKER_FLAGS=${flags}
            -DZENTREL_FIND=${find} -DCMAKE_PREFIX_PATH=${prefix}
            -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "consumer (${find}): configure failed:\n${out}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "consumer (${find}): build failed:\n${out}")
  endif()
  # The library it found must be the installed one: the build gives the consumer a run path to
  # the folder of the library it linked.
  read_dynamic("${build}/consumer")
  if(NOT runpath STREQUAL "${prefix}/${LIBDIR}")
    message(FATAL_ERROR "consumer (${find}) linked a library in \"${runpath}\"")
  endif()
  execute_process(COMMAND "${build}/consumer" OUTPUT_VARIABLE out ERROR_VARIABLE out
                  RESULT_VARIABLE failed)
  message(STATUS "consumer (${find}):\n${out}")
  if(failed OR NOT out MATCHES "consumer: ok")
    message(FATAL_ERROR "consumer (${find}) failed: ${failed}")
  endif()
endforeach()
