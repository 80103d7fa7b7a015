#include "efi_stub/devicetree/runtime_map.h"

#include <string.h>

#include "efi_stub/options.h"

namespace {

constexpr uint64_t first_virtual_address = 0x20000000;
constexpr uint64_t no_virtual_address = UINT64_MAX;

// Places a region at `base` or soon after, so that the kernel can map it with large pages.
void assign_virtual_address(efi_memory_descriptor& region, uint64_t& base) {
  constexpr uint32_t small_granule = 64 * KiB;
  constexpr uint32_t large_granule = 2 * MiB;

  const bool is_large = region.PhysicalStart % large_granule == 0 && region.size() >= large_granule;
  region.VirtualStart = round_up(base, is_large ? large_granule : small_granule) +
                        region.PhysicalStart % small_granule;
  base = region.VirtualStart + region.size();
}

}  // namespace

efi_status allocate_remap_table(runtime_remap_table& table) {
  firmware_memory_map_record head;
  if (auto status = probe_memory_map(head); failed(status)) return status;
  table.capacity = head.memory_map_size;
  table.descriptor_size = head.descriptor_size;
  table.descriptor_version = head.descriptor_version;
  return table.descriptors.allocate(EfiLoaderData, table.capacity);
}

bool fill_remap_table(firmware_memory_map_record& map, runtime_remap_table& table) {
  uint64_t base = first_virtual_address;
  table.count = 0;
  for (uint32_t i = 0; i < map.count(); ++i) {
    efi_memory_descriptor& region = map.descriptor(i);
    if (!region.is_runtime()) continue;
    region.VirtualStart = region.PhysicalStart;
    if (novamap_flag) continue;

    const uint32_t used = table.count * map.descriptor_size;
    if (map.descriptor_size > table.capacity - used) return false;
    assign_virtual_address(region, base);
    memcpy(table.descriptors.get() + used, &region, map.descriptor_size);
    ++table.count;
  }
  return true;
}

void apply_remap_table(runtime_remap_table& table, firmware_memory_map_record& map) {
  const efi_status status = runtime_services().SetVirtualAddressMap(
      table.count * table.descriptor_size, table.descriptor_size, table.descriptor_version,
      table.descriptors.keep());
  if (!failed(status)) return;

  for (uint32_t i = 0; i < map.count(); ++i) {
    if (map.descriptor(i).is_runtime()) map.descriptor(i).VirtualStart = no_virtual_address;
  }
}
