#pragma once

#include <bit>

#include "efi_stub/uefi/graphics_output.h"

// The depth of every format but PixelBitMask.
constexpr uint8_t fixed_format_depth = 32;

// Whether the mode has a framebuffer.
constexpr bool is_usable(const graphics_mode_information& mode) {
  return mode.PixelFormat <= PixelBitMask;
}

struct colour_channel {
  uint8_t size;
  uint8_t position;
};

// The span from the lowest set bit to the highest, gaps and all.
constexpr colour_channel mask_position_and_width(uint32_t mask) {
  if (mask == 0) return {};
  const auto position = static_cast<uint8_t>(std::countr_zero(mask));
  return {static_cast<uint8_t>(std::bit_width(mask) - position), position};
}

constexpr uint8_t mode_bit_depth(const graphics_mode_information& mode) {
  if (mode.PixelFormat != PixelBitMask) return fixed_format_depth;
  const auto& [red, green, blue, reserved] = mode.PixelInformation;
  return mask_position_and_width(red | green | blue | reserved).size;
}
