# Builds what image/pack links with a payload: two archives, libfdt and the linker script.
enable_language(ASM)

# Where tools/install-packages has unpacked Debian's armel packages.
set(armel ${PROJECT_SOURCE_DIR}/build/armel)
set(armel_libraries usr/lib/arm-linux-gnueabi)

include_directories(SYSTEM ${armel}/libfdt-dev/usr/include)
configure_file(${armel}/libfdt-dev/${armel_libraries}/libfdt.a libfdt.a COPYONLY)

add_compile_options(-marm -march=armv4 -Os -fPIE -Wa,--fatal-warnings)
add_compile_definitions(_POSIX_C_SOURCE=200809L) # declares strnlen
string(APPEND CMAKE_CXX_FLAGS
  " -ffreestanding -fno-exceptions -fno-rtti -fno-short-enums -fno-threadsafe-statics"
  " -fno-tree-loop-distribute-patterns -ffunction-sections -fdata-sections")

# For code that may run before the address table is raised and the zeroed data is cleared.
add_library(early INTERFACE)
target_compile_options(early INTERFACE $<$<COMPILE_LANGUAGE:CXX>:
  -include ${PROJECT_SOURCE_DIR}/support/pc_relative.h -fno-zero-initialized-in-bss>)

add_library(support OBJECT support/division.cpp support/stack_guard.S support/string.cpp)
target_link_libraries(support PRIVATE early)

# UEFI firmware may be Thumb code, which ARMv4 can neither call nor return to. The stub is compiled
# as one piece, which makes it smaller: only what is marked `used` can be seen from outside.
add_library(efi_stub OBJECT efi_stub/system_registers.S ${efi_stub_sources})
target_compile_options(efi_stub PRIVATE -march=armv5te -fwhole-program)
set_target_properties(efi_stub PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
target_link_libraries(efi_stub PRIVATE early)

# The linker script takes the parts of each section of boot/ in this order.
add_library(anywhere STATIC
  image/header.S
  boot/start_up.S
  boot/caches.S
  boot/caches_armv7.S
  boot/caches_earlier.S
  boot/hand_over.S
  boot/hyp.S
  unpack/character_output.cpp
  unpack/halt.cpp
  ${early_sources})
target_link_libraries(anywhere PRIVATE early support efi_stub)

# Reaches its objects through the address table.
add_library(unpack STATIC unpack/unpack_payload.cpp ${decoder_sources} ${hot_sources})
target_compile_options(unpack PRIVATE -fPIC -fno-semantic-interposition)
set_source_files_properties(${hot_sources} PROPERTIES COMPILE_OPTIONS -O2)

add_custom_command(OUTPUT image.ld
  COMMAND arm-none-eabi-cpp -P -I${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/image/image.ld image.ld
  DEPENDS image/image.ld image/layout.inc image/layout.def
  VERBATIM)
add_custom_target(code ALL DEPENDS image.ld anywhere unpack)

add_subdirectory(tests/probe)
add_subdirectory(tests/bench EXCLUDE_FROM_ALL)
