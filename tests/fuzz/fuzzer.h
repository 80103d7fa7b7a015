// What each fuzzer supplies.
#pragma once

#include "tests/rigs/shell.h"

// A sound input to start from.
bytes sample_input(uint32_t seed);

// Mends, after a mutation, what would keep the input from being looked at.
void repair_input(std::span<uint8_t> input);

// Ends the program on a finding.
void test_input(const bytes& input);
