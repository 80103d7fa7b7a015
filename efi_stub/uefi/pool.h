// Owners of the firmware's pool memory. What they hold goes back unless `keep` has been called.
#pragma once

#include <utility>

#include "efi_stub/uefi/system_table.h"

// The part that needs no type, and so is in the image once.
class pool_block {
 public:
  pool_block() = default;
  pool_block(pool_block&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)), key_(other.key_) {}
  ~pool_block();

  // Takes the block off the list of configuration tables, if it is there, and frees it.
  void reset();

  // Makes the block a configuration table for the kernel. `key` must outlive this owner.
  efi_status install(const efi_guid& key);

  explicit operator bool() const { return block_ != nullptr; }

 protected:
  explicit pool_block(void* from_firmware) : block_(from_firmware) {}
  efi_status allocate(efi_memory_type type, uintn size);

  void* block_ = nullptr;

 private:
  const efi_guid* key_ = nullptr;
};

template <typename Record>
class pool_ptr : public pool_block {
 public:
  pool_ptr() = default;
  explicit pool_ptr(Record* from_firmware) : pool_block(from_firmware) {}

  // The memory is not cleared.
  efi_status allocate(efi_memory_type type, uintn size = sizeof(Record)) {
    return pool_block::allocate(type, size);
  }

  Record* keep() { return static_cast<Record*>(std::exchange(block_, nullptr)); }

  Record* get() const { return static_cast<Record*>(block_); }
  Record* operator->() const { return get(); }
  Record& operator*() const { return *get(); }
};
