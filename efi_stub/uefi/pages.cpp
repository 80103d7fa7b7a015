#include "efi_stub/uefi/pages.h"

#include "efi_stub/uefi/system_table.h"

namespace {

efi_status allocate(efi_allocate_type how, uint32_t size, page_block& block, uint64_t address) {
  const efi_status status =
      boot_services().AllocatePages(how, EfiLoaderData, pages_for(size), &address);
  if (!failed(status)) block = page_block(address, size);
  return status;
}

}  // namespace

void release_pages(uint32_t size, uint32_t address) {
  if (size != 0) ignore(boot_services().FreePages(address, pages_for(size)));
}

void page_block::trim_to(uint32_t address, uint32_t size) {
  const uint32_t below = address - address_;
  release_pages(below, address_);
  release_pages(size_ - below - size, address + size);
  address_ = address;
  size_ = size;
}

efi_status allocate_below_limit(uint32_t size, page_block& block, uint32_t highest) {
  // Both steps wrap for the last page, and so leave its last byte as it is.
  const uint32_t limit = round_down(highest + 1, efi_page_size) - 1;
  return allocate(AllocateMaxAddress, size, block, limit);
}

efi_status allocate_at(uint32_t size, page_block& block, uint32_t address) {
  return allocate(AllocateAddress, size, block, address);
}
