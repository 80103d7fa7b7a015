#pragma once

#include <stdint.h>

#include <span>

constexpr uint32_t arm_instruction_size = 4;

// The ARM branch converter makes the target of each `bl` absolute, so that calls of one routine
// look alike. This makes them relative again. `start` is the address it took the first byte to
// have.
void undo_arm_filter(std::span<uint8_t> code, uint32_t start);
