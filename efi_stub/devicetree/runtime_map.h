// The virtual addresses at which the kernel will map the runtime services.
#pragma once

#include "efi_stub/memory_map.h"

// The runtime regions of the final memory map. Stays empty when novamap_flag is set.
struct runtime_remap_table {
  pool_ptr<uint8_t> descriptors;
  uint32_t capacity = 0;  // in bytes
  uint32_t descriptor_size = 0;
  uint32_t descriptor_version = 0;
  uint32_t count = 0;
};

// Makes room for as many descriptors as the whole map has now.
efi_status allocate_remap_table(runtime_remap_table& table);

// Gives each runtime region of `map` its VirtualStart, and copies it into the table afresh. False
// when the table is too small. Calls no firmware service.
bool fill_remap_table(firmware_memory_map_record& map, runtime_remap_table& table);

// After the exit. If the firmware refuses, `map` tells the kernel that the addresses do not hold.
void apply_remap_table(runtime_remap_table& table, firmware_memory_map_record& map);
