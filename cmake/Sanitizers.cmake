# Applies ZENTREL_SANITIZE to every target of the build.
if(ZENTREL_SANITIZE)
  add_compile_options(-fsanitize=${ZENTREL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZENTREL_SANITIZE})
  if(ZENTREL_SANITIZE MATCHES "undefined")
    # COM objects come from hosts that need not be C++ (a C host's table has no type info),
    # so the virtual-pointer check would reject every call into them.
    add_compile_options(-fno-sanitize=vptr)
  endif()
endif()
