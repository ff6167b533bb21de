# 32-bit Windows from Linux with Debian's mingw-w64. The posix thread model: the win32 one has
# no std::thread or std::mutex in GCC 12, and Debian's unsuffixed compiler names point at it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZENTREL_MINGW_TRIPLE i686-w64-mingw32)

set(CMAKE_C_COMPILER ${ZENTREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENTREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZENTREL_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${ZENTREL_MINGW_TRIPLE}-dlltool)
set(CMAKE_OBJDUMP ${ZENTREL_MINGW_TRIPLE}-objdump)

# Doubles in SSE2 registers, rounded to double at every step as on x86-64: with the x87's 80-bit
# registers a result depends on where the compiler happens to spill it, so the compiled code's
# specialised forms and its generic ones would disagree in the last bit. A host may call with a
# stack aligned to 4 bytes only: functions that keep SSE values on it realign it.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")

# The runtime libraries (libgcc, libstdc++, winpthread) linked in, so that what is built needs
# only the system's DLLs and ours beside it: a host loads the DLL from its own folder.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Libraries and packages from the toolchain's own tree and the build's cache of dependencies
# built for it (scripts/setup-windows.sh), never the host's.
get_filename_component(_zentrel_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(ZENTREL_WINDOWS_DEPS "${_zentrel_source_dir}/build/deps/${ZENTREL_MINGW_TRIPLE}"
    CACHE PATH "Dependencies built for the Windows toolchain")
set(CMAKE_FIND_ROOT_PATH /usr/${ZENTREL_MINGW_TRIPLE} ${ZENTREL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests, and their listing at test time, run under Wine in the prefix of the run
# (scripts/wine/ctest.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR "${_zentrel_source_dir}/scripts/wine/run.sh")
