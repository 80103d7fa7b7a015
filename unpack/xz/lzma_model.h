// What an LZMA decoder has learnt about its data: nothing but probabilities.
#pragma once

#include "unpack/xz/range_decoder.h"

constexpr uint32_t lzma_states = 12;
constexpr uint32_t most_position_bits = 4;
constexpr uint32_t most_literal_context_bits = 4;
constexpr uint32_t lzma_positions = 1U << most_position_bits;

// Which kind of symbol comes next.
struct kind_model {
  probability is_match[lzma_positions];
  probability is_long_repeat[lzma_positions];
  probability is_repeat;
  probability beyond_first;  // ... of the four recent distances
  probability beyond_second;
  probability beyond_third;
  probability padding[28];  // a power of two is found by a shift
};
static_assert(sizeof(kind_model) == 128);

struct length_model {
  probability beyond_short;
  probability beyond_medium;
  bit_tree<3> short_length[lzma_positions];
  bit_tree<3> medium_length[lzma_positions];
  bit_tree<8> long_length;
};

// A distance's slot gives its size in bits and its top two bits.
struct distance_model {
  static constexpr uint32_t first_near_slot = 4;  // from here on there are further bits
  static constexpr uint32_t first_far_slot = 14;  // from here on only the last few are modelled
  static constexpr uint32_t first_far_distance = 1U << first_far_slot / 2;
  static constexpr uint32_t far_modelled_bits = 4;

  bit_tree<6> slot[4];  // by the match's length
  bit_tree<far_modelled_bits> far_bits;
  probability near_bits[first_far_distance];  // each slot's tree starts at its least distance
};

// Three trees of a byte, one after the other. A literal that follows a match is expected to be like
// the byte that would have continued it. While it is, each bit is decided in the tree for the
// expected bit, and from then on in the plain one.
struct literal_model {
  static constexpr uint32_t tree_size = 1U << 8;
  enum tree : uint32_t { plain = 0, expecting_zero = tree_size, expecting_one = 2 * tree_size };

  probability nodes[3 * tree_size];
};

struct lzma_model {
  kind_model kind[lzma_states];
  distance_model distance;
  length_model match_length;
  length_model repeat_length;
  literal_model literal[1U << most_literal_context_bits];
};
