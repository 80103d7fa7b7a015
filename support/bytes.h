// Sizes, addresses and words that lie at any alignment.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

constexpr uint32_t KiB = 1024;
constexpr uint32_t MiB = 1024 * KiB;

// Alignments are powers of two.
template <typename Unsigned>
constexpr Unsigned round_down(Unsigned value, uint32_t alignment) {
  return value & ~Unsigned{alignment - 1};
}

template <typename Unsigned>
constexpr Unsigned round_up(Unsigned value, uint32_t alignment) {
  return round_down<Unsigned>(value + (alignment - 1), alignment);
}

inline uint32_t address_of(const void* object) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
}

template <typename Object = uint8_t>
Object* at_address(uintptr_t address) {
  return reinterpret_cast<Object*>(address);  // NOLINT(performance-no-int-to-ptr)
}

// What follows the head of a record of variable size.
template <typename Tail = uint8_t, typename Head>
auto* after(Head& head) {
  return reinterpret_cast<std::conditional_t<std::is_const_v<Head>, const Tail, Tail>*>(&head + 1);
}

constexpr uint16_t load_le16(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8; }
constexpr uint16_t load_be16(const uint8_t* bytes) { return bytes[0] << 8 | bytes[1]; }

constexpr uint32_t load_le32(const uint8_t* bytes) {
  return load_le16(bytes) | uint32_t{load_le16(bytes + 2)} << 16;
}

// For aligned memory that is otherwise handled as bytes.
using aliased_word [[gnu::may_alias]] = uint32_t;

inline bool is_word_aligned(const void* place) {
  return address_of(place) % sizeof(aliased_word) == 0;
}
