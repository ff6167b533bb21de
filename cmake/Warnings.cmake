# zentrel_warnings(target): the project's warning set, errors when ZENTREL_WERROR is on.
# COM interfaces have virtual functions and, by design, no virtual destructor: hence no
# -Wnon-virtual-dtor. GCC 12 at -O3 reports -Wrestrict inside std::string's own appends
# (a false positive of that release), so the release build would not compile with it.
function(zentrel_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Woverloaded-virtual>
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
  if(ZENTREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
