# Applies ZENTREL_SANITIZE to every target of the build.
if(ZENTREL_SANITIZE)
  add_compile_options(-fsanitize=${ZENTREL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZENTREL_SANITIZE})
endif()
