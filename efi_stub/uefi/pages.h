// Whole pages of EfiLoaderData, all below 4 GiB.
#pragma once

#include <utility>

#include "efi_stub/uefi/boot_services.h"
#include "support/bytes.h"

constexpr uint32_t no_address_limit = UINT32_MAX;

constexpr uint32_t pages_for(uint32_t size) {
  return size / efi_page_size + (size % efi_page_size != 0 ? 1 : 0);
}

void release_pages(uint32_t size, uint32_t address);

// Owns the pages that hold `size` bytes. They go back unless `keep` has been called.
class page_block {
 public:
  page_block() = default;
  page_block(uint32_t address, uint32_t size) : address_(address), size_(size) {}
  ~page_block() { release_pages(size_, address_); }

  // The pages held so far go back with `other`.
  page_block& operator=(page_block&& other) noexcept {
    std::swap(address_, other.address_);
    std::swap(size_, other.size_);
    return *this;
  }

  uint32_t address() const { return address_; }
  uint32_t size() const { return size_; }
  uint8_t* data() const { return at_address(address_); }

  // Only as far as the last page reaches.
  void grow_to(uint32_t size) { size_ = size; }

  // Gives back all but a part, which begins and ends on page boundaries.
  void trim_to(uint32_t address, uint32_t size);

  void keep() { size_ = 0; }

 private:
  uint32_t address_ = 0;
  uint32_t size_ = 0;
};

// No page reaches above the address `highest`. `block` changes only on success.
efi_status allocate_below_limit(uint32_t size, page_block& block, uint32_t highest);
efi_status allocate_at(uint32_t size, page_block& block, uint32_t address);
