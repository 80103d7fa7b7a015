#include "support/text.h"

#include <string.h>

namespace {

constexpr std::array<uint8_t, 256> classify_latin1() {
  constexpr struct {
    character_class kind;
    uint8_t first, last;
  } ranges[] = {
      {upper_case_letter, 'A', 'Z'},   {upper_case_letter, 0xc0, 0xd6},
      {upper_case_letter, 0xd8, 0xde}, {lower_case_letter, 'a', 'z'},
      {lower_case_letter, 0xdf, 0xf6}, {lower_case_letter, 0xf8, 0xff},
      {decimal_digit, '0', '9'},       {control_character, 0x00, 0x1f},
      {control_character, 0x7f, 0x7f}, {punctuation, '!', '/'},
      {punctuation, ':', '@'},         {punctuation, '[', '`'},
      {punctuation, '{', '~'},         {punctuation, 0xa1, 0xbf},
      {punctuation, 0xd7, 0xd7},       {punctuation, 0xf7, 0xf7},
      {white_space, '\t', '\r'},       {white_space, ' ', ' '},
      {white_space, 0xa0, 0xa0},       {hexadecimal_letter, 'A', 'F'},
      {hexadecimal_letter, 'a', 'f'},  {hard_space, ' ', ' '},
      {hard_space, 0xa0, 0xa0},
  };
  std::array<uint8_t, 256> table{};
  for (const auto& range : ranges) {
    for (int character = range.first; character <= range.last; ++character) {
      table[character] |= range.kind;
    }
  }
  return table;
}

// Too large for any base when the character is no digit.
uint32_t digit_value(char character) {
  if (is_of_class(character, decimal_digit)) return character - '0';
  if (!is_of_class(character, hexadecimal_letter)) return UINT32_MAX;
  return 10 + character - (is_of_class(character, upper_case_letter) ? 'A' : 'a');
}

uint32_t read_base(const char*& text) {
  if (text[0] != '0') return 10;
  if ((text[1] != 'x' && text[1] != 'X') || digit_value(text[2]) >= 16) return 8;
  text += 2;
  return 16;
}

}  // namespace

constexpr std::array<uint8_t, 256> character_class_table = classify_latin1();

char* advance_past_white_space(char* text) {
  while (is_of_class(*text, white_space)) ++text;
  return text;
}

bool has_prefix(const char* text, const char* prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool skip_prefix(const char*& text, const char* prefix) {
  if (!has_prefix(text, prefix)) return false;
  text += strlen(prefix);
  return true;
}

const char* next_list_item(const char* text) {
  while (!is_list_item_end(text)) ++text;
  return *text == ',' ? text + 1 : text;
}

uint32_t parse_unsigned(const char*& text, uint32_t base) {
  if (base == detect_base) base = read_base(text);

  uint32_t value = 0;
  for (; digit_value(*text) < base; ++text) value = value * base + digit_value(*text);
  return value;
}
