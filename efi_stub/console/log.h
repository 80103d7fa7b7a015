// Messages with a level:  log_message("Failed to open file: %ls\n"_error, name);
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>

// A message is shown when its level is below the threshold.
extern int32_t log_threshold;
constexpr int32_t default_log_threshold = 7;
constexpr int32_t quiet_log_threshold = 4;
constexpr int32_t debug_log_threshold = 10;

// Formats as format.h says. A message that opens with the byte 1 and a level digit is shown after
// "EFI stub: "; any other is always shown, as it is. Returns the length of the formatted text: 0 if
// it is hidden, -1 if it had to be cut.
int32_t log_message(const char* message, ...);

template <size_t Size>
struct message_text {
  constexpr message_text(const char (&text)[Size]) {
    for (size_t i = 0; i < Size; ++i) bytes[i] = text[i];
  }

  char bytes[Size]{};
};

// Static, so that the compiler reaches the text without the address table.
template <message_text Prefix, message_text Text>
static constexpr auto stored_message = [] {
  std::array<char, sizeof Prefix - 1 + sizeof Text> joined{};
  for (size_t i = 0; i < joined.size(); ++i) {
    joined[i] = i < sizeof Prefix - 1 ? Prefix.bytes[i] : Text.bytes[i - (sizeof Prefix - 1)];
  }
  return joined;
}();

template <message_text Text>
static constexpr const char* operator""_error() {
  return stored_message<"\0013ERROR: ", Text>.data();
}

template <message_text Text>
static constexpr const char* operator""_warning() {
  return stored_message<"\0014WARNING: ", Text>.data();
}

template <message_text Text>
static constexpr const char* operator""_info() {
  return stored_message<"\0016", Text>.data();
}

template <message_text Text>
static constexpr const char* operator""_debug() {
  return stored_message<"\0017DEBUG: ", Text>.data();
}
