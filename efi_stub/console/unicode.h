// The firmware speaks UTF-16, the kernel and the messages UTF-8.
#pragma once

#include <stdint.h>

constexpr char32_t replacement_character = 0xfffd;
constexpr char32_t last_code_point = 0x10ffff;

// In UTF-16 a code point from here on takes a high and a low surrogate, with ten bits in each.
constexpr char32_t first_paired_code_point = 0x10000;
constexpr char16_t first_high_surrogate = 0xd800;
constexpr char16_t first_low_surrogate = 0xdc00;
constexpr uint32_t surrogate_bits = 10;
constexpr uint32_t surrogate_mask = (1U << surrogate_bits) - 1;

constexpr bool is_high_surrogate(char32_t unit) {
  return (unit & ~surrogate_mask) == first_high_surrogate;
}

constexpr bool is_low_surrogate(char32_t unit) {
  return (unit & ~surrogate_mask) == first_low_surrogate;
}

constexpr bool is_surrogate(char32_t unit) {
  return is_high_surrogate(unit) || is_low_surrogate(unit);
}

// Reads one character. After a high surrogate one more unit must be readable. A surrogate without
// its partner reads as the replacement character.
constexpr char32_t read_utf16(const char16_t*& text) {
  const char16_t unit = *text++;
  if (!is_surrogate(unit)) return unit;
  if (is_low_surrogate(unit) || !is_low_surrogate(*text)) return replacement_character;
  return first_paired_code_point + ((unit & surrogate_mask) << surrogate_bits) +
         (*text++ & surrogate_mask);
}

// In UTF-8 each byte of a character but the first is 10xxxxxx.
constexpr uint8_t continuation_mark = 0x80;
constexpr uint32_t continuation_bits = 6;
constexpr uint8_t continuation_mask = (1U << continuation_bits) - 1;
constexpr uint32_t longest_utf8 = 4;

constexpr uint32_t utf8_size(char32_t character) {
  return 1 + (character >= 0x80) + (character >= 0x800) + (character >= first_paired_code_point);
}
