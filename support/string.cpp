// The part of the C library that the image and libfdt call. No routine makes an unaligned access:
// ARMv4 cannot, and no core can while the MMU is off.
#include <string.h>

#include "support/bytes.h"

void* memcpy(void* destination, const void* source, size_t size) {
  return memmove(destination, source, size);
}

void* memmove(void* destination, const void* source, size_t size) {
  auto* to = static_cast<uint8_t*>(destination);
  const auto* from = static_cast<const uint8_t*>(source);
  const uint8_t* end = from + size;

  if (to > from && to < end) {
    for (to += size; end != from;) *--to = *--end;
    return destination;
  }
  if (is_word_aligned(to) && is_word_aligned(from)) {
    for (const uint8_t* words_end = from + round_down(size, sizeof(aliased_word));
         from != words_end; from += sizeof(aliased_word), to += sizeof(aliased_word)) {
      *reinterpret_cast<aliased_word*>(to) = *reinterpret_cast<const aliased_word*>(from);
    }
  }
  while (from != end) *to++ = *from++;
  return destination;
}

void* memset(void* destination, int value, size_t size) {
  for (auto* to = static_cast<uint8_t*>(destination); size != 0; --size) *to++ = value;
  return destination;
}

int memcmp(const void* left, const void* right, size_t size) {
  const auto* left_bytes = static_cast<const uint8_t*>(left);
  const auto* right_bytes = static_cast<const uint8_t*>(right);
  for (size_t i = 0; i < size; ++i) {
    if (left_bytes[i] != right_bytes[i]) return left_bytes[i] - right_bytes[i];
  }
  return 0;
}

void* memchr(const void* memory, int value, size_t size) {
  for (const auto* byte = static_cast<const uint8_t*>(memory); size != 0; --size, ++byte) {
    if (*byte == static_cast<uint8_t>(value)) return const_cast<uint8_t*>(byte);
  }
  return nullptr;
}

size_t strnlen(const char* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  return length;
}

size_t strlen(const char* text) { return strnlen(text, SIZE_MAX); }

int strncmp(const char* left, const char* right, size_t limit) {
  for (; limit != 0; --limit, ++left, ++right) {
    if (*left != *right) return static_cast<uint8_t>(*left) - static_cast<uint8_t>(*right);
    if (*left == '\0') break;
  }
  return 0;
}

int strcmp(const char* left, const char* right) { return strncmp(left, right, SIZE_MAX); }

char* strrchr(const char* text, int character) {
  for (size_t i = strlen(text) + 1; i-- != 0;) {
    if (text[i] == static_cast<char>(character)) return const_cast<char*>(text + i);
  }
  return nullptr;
}

char* strstr(const char* text, const char* part) {
  for (const size_t length = strlen(part); strncmp(text, part, length) != 0; ++text) {
    if (*text == '\0') return nullptr;
  }
  return const_cast<char*>(text);
}
