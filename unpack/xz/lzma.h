// LZMA as LZMA2 uses it: chunks of known size that share a model and a dictionary.
#pragma once

#include <span>

#include "unpack/xz/lzma_model.h"

// The output, which doubles as the dictionary.
struct lzma_window {
  uint8_t* start;  // of the dictionary: no match reaches below it
  uint8_t* next;
  uint8_t* end;
  uint32_t dictionary_size;  // no match reaches further back

  size_t room() const { return end - next; }
};

class lzma_decoder {
 public:
  // A symbol is at most 22 decisions of 6.05 bits each and 26 plain bits. The input is tested only
  // between symbols, so this many bytes after a chunk must be readable. They are in any whole
  // stream: the end of the block, the index and the footer take more.
  static constexpr uint32_t most_bytes_per_symbol = 20;

  // Takes the byte that packs lc, lp and pb; false when LZMA2 does not allow it. `reset` follows.
  bool set_properties(uint32_t properties);

  void reset();

  // Appends exactly `size` bytes, for which the window has room. False when the chunk is corrupt.
  bool decode_chunk(std::span<const uint8_t> chunk, lzma_window& window, size_t size);

 private:
  class symbol_decoder;

  uint32_t state_;
  uint32_t recent_distances_[4];
  uint32_t position_mask_;
  uint32_t literal_context_shift_;
  uint32_t literal_context_mask_;
  lzma_window window_;  // of the chunk in hand
  lzma_model model_;
};
