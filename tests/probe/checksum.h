#pragma once

#include <stdint.h>

#include <span>

// CRC-32, written apart from the decoder's so that the two cannot share a fault.
inline uint32_t checksum(std::span<const uint8_t> bytes, uint32_t crc = 0) {
  uint32_t table[256];
  for (uint32_t byte = 0; byte < std::size(table); ++byte) {
    table[byte] = byte;
    for (int bit = 0; bit < 8; ++bit) table[byte] = table[byte] / 2 ^ table[byte] % 2 * 0xedb88320;
  }
  crc = ~crc;
  for (const uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xff] ^ crc >> 8;
  return ~crc;
}
