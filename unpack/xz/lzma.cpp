#include "unpack/xz/lzma.h"

#include <algorithm>
#include <bit>

namespace {

constexpr uint32_t shortest_match = 2;

// The state sums up the last few symbols. In the first seven the last one was a literal.
enum : uint32_t {
  literal_then_match = 7,
  literal_then_repeat,
  literal_then_short_repeat,
  copy_then_match,
  copy_then_repeat,
};
constexpr uint8_t state_after_literal[lzma_states] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5};

}  // namespace

// The loop over a chunk's symbols, with the few values that should stay in registers throughout.
//
// The format picks models by the low bits of a byte's position. This picks them by those of its
// address: all models start out alike, so that only renumbers them.
class lzma_decoder::symbol_decoder {
 public:
  symbol_decoder(lzma_decoder& lzma, const uint8_t* input)
      : lzma_(lzma),
        coder_(input),
        next_(lzma.window_.next),
        state_(lzma.state_),
        previous_(next_ == lzma.window_.start ? 0 : next_[-1]) {}

  [[gnu::always_inline]] bool decode_up_to(const uint8_t* input_end) {
    // A dictionary begins with a literal. With that settled, no repeated distance needs a test.
    if (next_ == lzma_.window_.start && coder_.peek(even_chance)) return false;

    while (next_ != lzma_.window_.end && coder_.position() <= input_end) {
      // Each symbol gives at least a byte, so one limit on the output guards the input as well.
      const size_t safe_symbols = 1 + static_cast<size_t>(input_end - coder_.position()) /
                                          std::bit_ceil(most_bytes_per_symbol);
      const uint8_t* const limit = next_ + std::min(room(), safe_symbols);
      do {
        if (!decode_symbol()) [[unlikely]] {
          return false;
        }
      } while (next_ < limit);
    }
    lzma_.state_ = state_;
    return coder_.position() <= input_end && coder_.finish() && coder_.position() == input_end;
  }

 private:
  size_t room() const { return lzma_.window_.end - next_; }
  bool follows_literal() const { return state_ < literal_then_match; }

  [[gnu::always_inline]] bool decode_symbol() {
    kind_model& kind = lzma_.model_.kind[state_];
    const uint32_t position = address_of(next_) & lzma_.position_mask_;

    if (!coder_.decide(kind.is_match[position])) {
      append(decode_literal());
      state_ = state_after_literal[state_];
      return true;
    }

    const bool is_repeat = coder_.decide(kind.is_repeat);
    if (is_repeat && !choose_recent_distance(kind, position)) {
      state_ = follows_literal() ? literal_then_short_repeat : copy_then_repeat;
      append(*(next_ - lzma_.recent_distances_[0]));
      return true;
    }

    const uint32_t length =
        decode_length(is_repeat ? lzma_.model_.repeat_length : lzma_.model_.match_length, position);
    if (is_repeat) {
      state_ = follows_literal() ? literal_then_repeat : copy_then_repeat;
    } else {
      state_ = follows_literal() ? literal_then_match : copy_then_match;
      if (!add_recent_distance(decode_gap(length))) return false;
    }
    return copy(lzma_.recent_distances_[0], length);
  }

  [[gnu::always_inline]] uint32_t decode_literal() {
    const uint32_t context = (address_of(next_) << 8 | previous_) >> lzma_.literal_context_shift_;
    literal_model& model = lzma_.model_.literal[context & lzma_.literal_context_mask_];

    bool agrees = !follows_literal();
    const uint32_t expected = agrees ? *(next_ - lzma_.recent_distances_[0]) : 0;
    tree_walk walk(&model.nodes[model.plain]);
#pragma GCC unroll 8
    for (uint32_t bit = 0x80; bit != 0; bit >>= 1) {
      if (!agrees) {
        coder_.descend(walk);
      } else if ((expected & bit) != 0) {
        agrees = coder_.decide(walk.step()[model.expecting_one]);
        if (agrees) walk.turn();
      } else {
        agrees = !coder_.decide(walk.step()[model.expecting_zero]);
        if (!agrees) walk.turn();
      }
    }
    return walk.node() - model.tree_size;
  }

  // Moves one of the four recent distances to the front. False for a short repeat: one byte from
  // the distance that is there already.
  [[gnu::always_inline]] bool choose_recent_distance(kind_model& kind, uint32_t position) {
    if (!coder_.decide(kind.beyond_first)) return coder_.decide(kind.is_long_repeat[position]);

    auto& recent = lzma_.recent_distances_;
    if (coder_.decide(kind.beyond_second)) {
      if (coder_.decide(kind.beyond_third)) std::swap(recent[3], recent[2]);
      std::swap(recent[2], recent[1]);
    }
    std::swap(recent[1], recent[0]);
    return true;
  }

  // False when it reaches outside the dictionary.
  [[gnu::always_inline]] bool add_recent_distance(uint32_t gap) {
    auto& recent = lzma_.recent_distances_;
    recent[3] = recent[2];
    recent[2] = recent[1];
    recent[1] = recent[0];
    recent[0] = gap + 1;
    const size_t history = next_ - lzma_.window_.start;
    return gap < history && gap < lzma_.window_.dictionary_size;
  }

  [[gnu::always_inline]] uint32_t decode_length(length_model& model, uint32_t position) {
    constexpr uint32_t shortest_medium = shortest_match + std::size(bit_tree<3>{});
    constexpr uint32_t shortest_long = shortest_medium + std::size(bit_tree<3>{});

    uint32_t least = shortest_match;
    bit_tree<3>* trees = model.short_length;
    if (coder_.decide(model.beyond_short)) {
      if (coder_.decide(model.beyond_medium)) {
        return shortest_long + coder_.rare_number(model.long_length);
      }
      least = shortest_medium;
      trees = model.medium_length;
    }
    return least + coder_.number(trees[position]);
  }

  // The number of bytes between a match's source and its place: the distance less one.
  [[gnu::always_inline]] uint32_t decode_gap(uint32_t length) {
    distance_model& model = lzma_.model_.distance;
    const size_t by_length = std::min<size_t>(length - shortest_match, std::size(model.slot) - 1);
    const uint32_t slot = coder_.number(model.slot[by_length]);
    if (slot < model.first_near_slot) return slot;

    const uint32_t top_bits = 2 | (slot & 1);
    const uint32_t further_bits = slot / 2 - 1;
    if (slot < model.first_far_slot) {
      const uint32_t least = top_bits << further_bits;
      return coder_.add_reversed(least, &model.near_bits[least], further_bits);
    }
    const uint32_t high =
        coder_.append_plain_bits(top_bits, further_bits - model.far_modelled_bits);
    return coder_.add_reversed(high << model.far_modelled_bits, model.far_bits,
                               model.far_modelled_bits);
  }

  // Byte by byte, since source and place may overlap and lie at any alignment. At least two.
  [[gnu::always_inline]] bool copy(uint32_t distance, uint32_t length) {
    if (length > room()) return false;

    const uint8_t* source = next_ - distance;
    const uint8_t* const end = next_ + length;
    append(*source++);
    do {
      append(*source++);
    } while (next_ != end);
    return true;
  }

  void append(uint32_t byte) {
    *next_++ = byte;
    previous_ = byte;
  }

  lzma_decoder& lzma_;
  range_decoder coder_;
  uint8_t* next_;
  uint32_t state_;
  uint32_t previous_;
};

bool lzma_decoder::set_properties(uint32_t properties) {
  // properties = (pb * 5 + lp) * 9 + lc
  const uint32_t lc = properties % 9;
  const uint32_t lp = properties / 9 % 5;
  const uint32_t pb = properties / 9 / 5;
  if (pb > most_position_bits || lc + lp > most_literal_context_bits) return false;

  // A literal's context is the low lp bits of its position and the high lc bits of the byte before.
  literal_context_shift_ = 8 - lc;
  literal_context_mask_ = (1U << (lc + lp)) - 1;
  position_mask_ = (1U << pb) - 1;
  return true;
}

void lzma_decoder::reset() {
  state_ = 0;
  std::fill(std::begin(recent_distances_), std::end(recent_distances_), 1);
  std::fill_n(reinterpret_cast<probability*>(&model_), sizeof model_ / sizeof even_chance,
              even_chance);
}

bool lzma_decoder::decode_chunk(std::span<const uint8_t> chunk, lzma_window& window, size_t size) {
  if (chunk.size() < range_decoder::start_size || chunk[0] != 0) return false;

  window_ = window;
  window.next += size;
  window_.end = window.next;
  return symbol_decoder(*this, chunk.data()).decode_up_to(chunk.data() + chunk.size());
}
