// Classes of characters, and the reading of words and numbers.
#pragma once

#include <stdint.h>

#include <array>

enum character_class : uint8_t {
  upper_case_letter = 0x01,
  lower_case_letter = 0x02,
  decimal_digit = 0x04,
  control_character = 0x08,
  punctuation = 0x10,
  white_space = 0x20,
  hexadecimal_letter = 0x40,
  hard_space = 0x80,
};

// The classes of each Latin-1 character.
extern const std::array<uint8_t, 256> character_class_table;

inline bool is_of_class(char character, character_class wanted) {
  return (character_class_table[static_cast<uint8_t>(character)] & wanted) != 0;
}

char* advance_past_white_space(char* text);

bool has_prefix(const char* text, const char* prefix);

// Moves `text` past the prefix, if it has it.
bool skip_prefix(const char*& text, const char* prefix);

// For a list whose items are separated by commas.
inline bool is_list_item_end(const char* text) { return *text == ',' || *text == '\0'; }
const char* next_list_item(const char* text);

// Hexadecimal after "0x", octal after "0", otherwise decimal.
constexpr uint32_t detect_base = 0;

// Returns the low 32 bits of the number at `text`, and moves `text` past it. No digit at all reads
// as 0.
uint32_t parse_unsigned(const char*& text, uint32_t base);
