# Address and undefined-behaviour sanitizers for every target of the build.
if(TESSELLA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  # The tests that cannot run under the address sanitizer's runtime know it by this name
  # (GCC and clang tell it each their own way).
  add_compile_definitions(TESSELLA_ADDRESS_SANITIZER)
  # GCC's flow analysis over the sanitizers' instrumentation reports libstdc++'s own
  # std::regex internals as maybe uninitialized; the plain build keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
# The fuzz build: every object carries libFuzzer's coverage hooks and both sanitizers;
# the fuzz targets link libFuzzer itself.
if(TESSELLA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
