#include "efi_stub/uefi/pool.h"

pool_block::~pool_block() { reset(); }

void pool_block::reset() {
  const efi_guid* const key = std::exchange(key_, nullptr);
  if (block_ == nullptr) return;
  if (key != nullptr) ignore(boot_services().InstallConfigurationTable(key, nullptr));
  ignore(boot_services().FreePool(std::exchange(block_, nullptr)));
}

efi_status pool_block::install(const efi_guid& key) {
  const efi_status status = boot_services().InstallConfigurationTable(&key, block_);
  if (!failed(status)) key_ = &key;
  return status;
}

efi_status pool_block::allocate(efi_memory_type type, uintn size) {
  reset();
  const efi_status status = boot_services().AllocatePool(type, size, &block_);
  if (failed(status)) block_ = nullptr;
  return status;
}
