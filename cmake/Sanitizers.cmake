# Address and undefined-behaviour sanitizers for every target of the build.
if(TESSELLA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
# The fuzz build: every object carries libFuzzer's coverage hooks and both sanitizers;
# the fuzz targets link libFuzzer itself.
if(TESSELLA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
