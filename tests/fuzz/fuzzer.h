// What each fuzzer supplies, and what the fuzzers share.
#pragma once

#include "tests/rigs/shell.h"

// A sound input to start from.
bytes sample_input(uint32_t seed);

// Mends, after a mutation, what would keep the input from being looked at.
void repair_input(std::span<uint8_t> input);

// Ends the program on a finding.
void test_input(const bytes& input);

// For code that the sanitizer cannot see into: whole pages, with none on either side.
std::span<uint8_t> guarded_pages(size_t size);

// Puts a device tree at the end of `space`, and makes its header's size say so.
std::span<uint8_t> place_tree_at_end(std::span<uint8_t> space, const bytes& tree);
