#pragma once

#include "efi_stub/uefi/pool.h"
#include "support/bytes.h"

constexpr efi_guid OSVAR_FIRMWARE_MEMORY_MAP_GUID = "800f683f-d08b-423a-a293-965c3c6fe2b4"_guid;

// The firmware's memory map, as the kernel too reads it. The descriptors follow.
struct firmware_memory_map_record {
  uint32_t memory_map_size;  // in bytes
  uint32_t descriptor_size;
  uint32_t descriptor_version;
  uint32_t memory_map_key;
  uint32_t descriptor_capacity;  // in bytes
  uint32_t unused;

  uint8_t* descriptors() { return after(*this); }
  uint32_t count() const { return memory_map_size / descriptor_size; }

  efi_memory_descriptor& descriptor(uint32_t index) {
    return *reinterpret_cast<efi_memory_descriptor*>(descriptors() + index * descriptor_size);
  }
};
static_assert(sizeof(firmware_memory_map_record) == 24);

// Fills in the head alone, and so tells the size of the map as it is now.
efi_status probe_memory_map(firmware_memory_map_record& head);

// With `install`, the record becomes the kernel's configuration table. That changes the map, so it
// happens before the map is read.
efi_status capture_memory_map(pool_ptr<firmware_memory_map_record>& map, bool install);

// Reads the map into the room that the record has. Allocates nothing.
efi_status read_memory_map(firmware_memory_map_record& map);
