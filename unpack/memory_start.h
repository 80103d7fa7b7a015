#pragma once

#include <stdint.h>

// Returns where RAM starts, going by the boot parameters if they are a device tree. Every doubt
// falls back to `guess`. Runs before the address table is raised and the zeroed data is cleared.
extern "C" uint32_t resolve_memory_start(uint32_t guess, const void* tree);
