/*
 * Computes CRC-32 with one table lookup per byte, loading the aligned middle of the input by
 * words, from a table that xz_crc32_init must have filled first.
 */
#include "unpack/xz/crc32.h"

#include <bit>

#include "support/bytes.h"

uint32_t decoder_crc_table[256];

namespace {

constexpr uint32_t reflected_polynomial = 0xedb88320;

uint32_t shift_byte_out(uint32_t crc) { return decoder_crc_table[crc & 0xff] ^ crc >> 8; }

}  // namespace

void xz_crc32_init() {
  for (uint32_t byte = 0; byte < std::size(decoder_crc_table); ++byte) {
    // Byte 0x80 shifts down to 1 in seven steps and the eighth turns it into the polynomial, so
    // entry 0x80 is 0xedb88320.
    uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1 ? reflected_polynomial : 0);
    decoder_crc_table[byte] = crc;
  }
}

uint32_t xz_crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  static_assert(std::endian::native == std::endian::little);
  constexpr size_t words_per_round = 2;
  constexpr size_t round_size = words_per_round * sizeof(aliased_word);

  const uint8_t* next = bytes.data();
  const uint8_t* const end = next + bytes.size();
  // Undoes the inversion that ended an earlier call, so that CRCs chain. Empty input returns `crc`
  // unchanged.
  crc = ~crc;

  while (next != end && !is_word_aligned(next)) crc = shift_byte_out(crc ^ *next++);

  const uint8_t* const rounds_end = next + round_down<size_t>(end - next, round_size);
  for (; next != rounds_end; next += round_size) {
#pragma GCC unroll words_per_round
    for (size_t i = 0; i < words_per_round; ++i) {
      // In little-endian order the word's first byte lands in the low bits, which the table
      // consumes first.
      crc ^= reinterpret_cast<const aliased_word*>(next)[i];
      crc = shift_byte_out(shift_byte_out(shift_byte_out(shift_byte_out(crc))));
    }
  }

  while (next != end) crc = shift_byte_out(crc ^ *next++);
  return ~crc;
}
