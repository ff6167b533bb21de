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
