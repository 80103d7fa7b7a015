#pragma once

#include <stdint.h>

// Prints the device tree's "/chosen", and what the firmware and the stub have left behind it.
// Prints nothing unless the tree comes from a UEFI start.
void report_uefi_start(const void* tree, uint32_t kernel_address);
