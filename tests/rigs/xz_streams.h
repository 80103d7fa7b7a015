// Our decoder beside liblzma, its oracle.
#pragma once

#include <lzma.h>

#include <optional>

#include "tests/rigs/shell.h"
#include "unpack/xz/xz.h"

struct xz_settings {
  lzma_check check = LZMA_CHECK_CRC32;
  std::optional<uint32_t> arm_filter_start = 0;
  uint32_t lc = 3, lp = 0, pb = 2;
  uint32_t dictionary_size = 4 << 20;
  uint64_t block_size = 0;  // if not 0: several blocks, with sizes in their headers
};

bytes encode_xz(const bytes& data, const xz_settings& settings = {});

// Gives the scratch heap `size` fresh bytes.
void reset_scratch_heap(size_t size);

struct xz_outcome {
  xz_ret result;
  bytes output;
  size_t consumed;
};

// Both buffers are exactly as long as they say, so that the sanitizer sees any step outside.
xz_outcome decode_xz(const bytes& stream, size_t output_size);

// Empty if both refuse the stream, if both give the same bytes, or if we refuse as unsupported what
// is outside our limits. Otherwise says how they differ.
std::string disagreement_with_liblzma(const bytes& stream, size_t output_size);

// After a mutation: mends the CRCs of the stream header, the first block header, the index and the
// footer, as far as they can be found, so that the decoders look at what these guard.
void reseal(std::span<uint8_t> stream);
