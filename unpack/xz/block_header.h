#pragma once

#include <optional>

#include "unpack/xz/byte_reader.h"
#include "unpack/xz/xz.h"

// Every part of a stream is padded to a multiple of this, and sizes of parts count in it.
constexpr uint32_t xz_alignment = 4;

struct block_header {
  std::optional<uint64_t> packed_size;
  std::optional<uint64_t> unpacked_size;
  std::optional<uint32_t> arm_filter_start;
  uint32_t dictionary_size = 0;
};

// At least one byte is left in `input`.
xz_ret read_block_header(byte_reader& input, block_header& header);
