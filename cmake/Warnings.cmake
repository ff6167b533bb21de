# zentrel_warnings(target): the project's warning set, errors when ZENTREL_WERROR is on.
# COM interfaces have virtual functions and, by design, no virtual destructor: hence no
# -Wnon-virtual-dtor. GCC 12 at -O3 reports -Wrestrict inside std::string's own appends
# (a false positive of that release), so the release build would not compile with it. Clang
# (the fuzz build) calls the anonymous structs of the VARIANT layout, which Windows' headers
# have too, extensions, and its -Wconversion takes in the sign conversions GCC's leaves out.
function(zentrel_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Woverloaded-virtual>
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
    $<$<CXX_COMPILER_ID:Clang>:-Wno-nested-anon-types -Wno-gnu-anonymous-struct -Wno-sign-conversion>)
  if(ZENTREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
