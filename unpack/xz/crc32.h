#pragma once

#include <stdint.h>

#include <span>

// Fills the table that xz_crc32 works from.
void xz_crc32_init();

// To go on from earlier bytes, pass their CRC as `crc`.
uint32_t xz_crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);
