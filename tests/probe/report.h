// Test programs speak through semihosting, which every emulated core and machine has.
#pragma once

#include <stdint.h>

// What entry.S calls.
extern "C" [[noreturn]] void run_program(uint32_t r0, uint32_t r1, uint32_t r2,
                                         const uint8_t* address);

void print(const char* format, ...);

// Ends the emulator.
[[noreturn]] void finish(bool success);
