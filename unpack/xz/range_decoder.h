// The binary range coder under LZMA. Nearly all of a boot's time is spent in these few lines, and
// their shape matters: run `make bench` after any change.
#pragma once

#include "support/bytes.h"

// The likelihood that a decision gives 0, in 2048ths. It adapts with each decision.
using probability = uint16_t;
constexpr uint32_t probability_bits = 11;
constexpr probability certainty = 1U << probability_bits;
constexpr probability even_chance = certainty / 2;

// Has the compiler compute an address once and keep it. It would otherwise rebuild it from its
// parts at each use, since ARM's halfword accesses take only a short offset.
template <typename Object>
[[gnu::always_inline]] inline Object* held_in_register(Object* address) {
  asm("" : "+r"(address));
  return address;
}

// A number is coded as a path through a tree of decisions: the root is node 1, and node n leads to
// 2n and 2n + 1.
template <uint32_t Bits>
using bit_tree = probability[1U << Bits];

// A walk down such a tree. It keeps the node's address and not its number, which saves an
// instruction in each step.
class tree_walk {
 public:
  explicit tree_walk(probability* tree) : tree_(held_in_register(tree)), node_(tree_ + 1) {}

  uint32_t node() const { return node_ - tree_; }

  // Leaves a node for its child 2n, and returns it. `turn` then makes that 2n + 1.
  [[gnu::always_inline]] probability* step() {
    probability* const parent = node_;
    const uintptr_t child =
        2 * reinterpret_cast<uintptr_t>(parent) - reinterpret_cast<uintptr_t>(tree_);
    node_ = held_in_register(at_address<probability>(child));
    return parent;
  }

  void turn() { ++node_; }

 private:
  probability* const tree_;
  probability* node_;
};

// Tests no bounds: see `most_bytes_per_symbol` in lzma.h. Keep it in a local variable whose address
// goes nowhere, so that it lives in three registers.
class range_decoder {
 public:
  static constexpr uint32_t start_size = 5;

  // The first of the five bytes carries nothing.
  explicit range_decoder(const uint8_t* start)
      : code_(uint32_t{load_be16(start + 1)} << 16 | load_be16(start + 3)),
        next_(start + start_size) {}

  const uint8_t* position() const { return next_; }

  // True when the coded data ends here as an encoder would have ended it.
  bool finish() {
    refill();
    return code_ == 0;
  }

  // What `decide` would give as the very first decision.
  bool peek(probability likelihood) const { return code_ >= split(likelihood); }

  // For a decision on which the caller branches.
  [[gnu::always_inline]] bool decide(probability& likelihood) {
    refill();
    const uint32_t old = likelihood;
    const uint32_t bound = split(old);
    if (code_ < bound) {
      range_ = bound;
      likelihood = old + ((certainty - old) >> adaptation_shift);
      keep_as_branch();
      return false;
    }
    range_ -= bound;
    code_ -= bound;
    likelihood = old - (old >> adaptation_shift);
    return true;
  }

  // For a bit of a number, which no core can predict: short enough for conditional instructions.
  [[gnu::always_inline]] bool descend(tree_walk& walk) {
    refill();
    probability& likelihood = *walk.step();
    const int32_t old = likelihood;
    uint32_t part = split(old);
    int32_t pull = certainty - old;
    const bool bit = code_ >= part;
    if (bit) {
      code_ -= part;
      part = range_ - part;
      pull = (1 << adaptation_shift) - 1 - old;  // the shift rounds down; this step rounds to zero
      walk.turn();
    }
    range_ = part;
    likelihood = old + (pull >> adaptation_shift);
    return bit;
  }

  // Highest bit first.
  template <size_t Nodes>
  [[gnu::always_inline]] uint32_t number(probability (&tree)[Nodes]) {
    tree_walk walk(tree);
#pragma GCC unroll 8
    for (uint32_t level = 1; level < Nodes; level *= 2) descend(walk);
    return walk.node() - Nodes;
  }

  // The same in less code, for a number that is rare.
  template <size_t Nodes>
  [[gnu::always_inline]] uint32_t rare_number(probability (&tree)[Nodes]) {
    tree_walk walk(tree);
    while (walk.node() < Nodes) descend(walk);
    return walk.node() - Nodes;
  }

  // Adds to `value` a number of one to five bits that is coded lowest bit first.
  [[gnu::always_inline]] uint32_t add_reversed(uint32_t value, probability* tree, uint32_t bits) {
    constexpr uint32_t most_bits = 5;
    tree_walk walk(tree);
#pragma GCC unroll most_bits
    for (uint32_t bit = 0; bit < most_bits; ++bit) {
      if (descend(walk)) value += 1U << bit;
      if (bit + 1 == bits) break;
    }
    return value;
  }

  // Appends bits that have no model, each as likely 0 as 1, to `value`. There is at least one.
  [[gnu::always_inline]] uint32_t append_plain_bits(uint32_t value, uint32_t bits) {
    do {
      refill();
      range_ >>= 1;
      value <<= 1;
      if (code_ >= range_) {
        code_ -= range_;
        ++value;
      }
    } while (--bits != 0);
    return value;
  }

 private:
  static constexpr uint32_t adaptation_shift = 5;
  static constexpr uint32_t least_range = 1U << 24;

  // Stops the compiler from turning the block that calls it into conditional instructions, which
  // would all be issued also when it is skipped.
  static void keep_as_branch() { asm volatile(""); }

  uint32_t split(uint32_t likelihood) const { return (range_ >> probability_bits) * likelihood; }

  [[gnu::always_inline]] void refill() {
    if (range_ < least_range) [[unlikely]] {
      keep_as_branch();
      range_ <<= 8;
      code_ = code_ << 8 | *next_++;
    }
  }

  uint32_t range_ = UINT32_MAX;
  uint32_t code_;
  const uint8_t* next_;
};
