#pragma once

#include <stdint.h>

#include <span>

// Unpacks the xz stream with which `input` begins. Returns 0, or -1 after `report_error` has been
// told why. A stream that holds more than `output` does counts as corrupt.
int unpack_xz_buffer(std::span<const uint8_t> input, std::span<uint8_t> output,
                     void (*report_error)(const char* message));
