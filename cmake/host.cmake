# Builds the portable code and its tests for this machine, under the sanitizers.
set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
add_compile_options(-O1 ${sanitizers} -D_GLIBCXX_ASSERTIONS)
add_link_options(${sanitizers})

add_library(portable STATIC
  ${decoder_sources} ${hot_sources} ${early_sources} ${efi_stub_sources}
  tests/rigs/host_links.cpp)
target_compile_options(portable PRIVATE -fno-exceptions -fno-rtti -fsanitize=fuzzer-no-link)
target_link_libraries(portable PUBLIC fdt)

enable_testing()
add_subdirectory(tests)
