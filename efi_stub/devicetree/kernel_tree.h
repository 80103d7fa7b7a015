// The device tree that the kernel receives.
#pragma once

#include <span>

#include "efi_stub/memory_map.h"

constexpr efi_guid EFI_DTB_TABLE_GUID = "b1b621d5-f19c-41a5-830b-d9152c69aae0"_guid;

// Empty when the firmware has no tree with a sound header.
std::span<const uint8_t> find_firmware_device_tree();

// Copies `source`, or makes a tree if that is empty; drops its memory reservations, which the
// firmware's map replaces; fills in "/chosen"; and packs it. The properties that describe the
// memory map get their final size, and all ones.
bool build_kernel_tree(std::span<uint8_t> buffer, std::span<const uint8_t> source,
                       const char* command_line);

// Fills those properties in, in place. Calls no firmware service.
bool write_memory_map_properties(void* tree, firmware_memory_map_record& map);

uint32_t tree_size(const void* tree);
