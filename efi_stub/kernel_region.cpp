#include "efi_stub/kernel_region.h"

#include <algorithm>

#include "efi_stub/console/log.h"
#include "efi_stub/memory_map.h"
#include "image/layout.h"

efi_status claim_first_free_pages(uint32_t size, uint32_t alignment, page_block& claim,
                                  uint32_t lowest) {
  constexpr uint64_t address_space_end = uint64_t{1} << 32;

  pool_ptr<firmware_memory_map_record> map;
  if (auto status = capture_memory_map(map, false); failed(status)) return status;

  for (uint32_t i = 0; i < map->count(); ++i) {
    const efi_memory_descriptor& region = map->descriptor(i);
    if (region.Type != EfiConventionalMemory) continue;
    if ((region.Attribute & EFI_MEMORY_HOT_PLUGGABLE) != 0) continue;

    const uint64_t start = round_up(std::max<uint64_t>(region.PhysicalStart, lowest),
                                    std::max(alignment, efi_page_size));
    const uint64_t limit = std::min(region.PhysicalStart + region.size(), address_space_end);
    if (start >= limit || (limit - start) / efi_page_size < pages_for(size)) continue;
    if (!failed(allocate_at(size, claim, start))) return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

efi_status reserve_kernel_region(uint32_t& kernel_destination, page_block& region) {
  constexpr uint32_t base_alignment = 2 * MiB;
  constexpr uint32_t reserve_size = kernel_region_size;

  if (auto status = claim_first_free_pages(reserve_size + base_alignment, efi_page_size, region, 0);
      failed(status)) {
    log_message("Unable to allocate memory for uncompressed kernel.\n"_error);
    return status;
  }

  // Nothing is written to the first pages above the base, so they need not be ours.
  uint32_t kernel_base = round_down(region.address(), base_alignment);
  if (region.address() - kernel_base > kernel_region_offset) {
    kernel_base += base_alignment;
    log_message("Free memory starts at 0x%lx, setting kernel_base to 0x%lx\n"_info,
                region.address(), kernel_base);
  }

  const uint32_t reserve_addr = kernel_base + kernel_region_offset;
  region.trim_to(reserve_addr, reserve_size);
  kernel_destination = kernel_base + kernel_load_offset;
  log_message("image addr == 0x%lx, reserve_addr == 0x%lx\n"_debug, kernel_destination,
              reserve_addr);
  return EFI_SUCCESS;
}
