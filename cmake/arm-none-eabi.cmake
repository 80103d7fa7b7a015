set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The image's bytes must not depend on flags that the environment holds for the host's compiler.
foreach(flags CXX_FLAGS ASM_FLAGS EXE_LINKER_FLAGS BUILD_TYPE)
  set(CMAKE_${flags} "" CACHE STRING "")
endforeach()
