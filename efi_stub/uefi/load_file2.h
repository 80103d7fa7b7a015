#pragma once

#include "efi_stub/uefi/device_path.h"

constexpr efi_guid EFI_LOAD_FILE2_PROTOCOL_GUID = "4006c0c1-fcb3-403e-996d-4a6c8724e06d"_guid;

struct load_file2_protocol {
  static constexpr efi_guid guid = EFI_LOAD_FILE2_PROTOCOL_GUID;

  efi_status (*LoadFile)(load_file2_protocol*, const efi_device_path* path, bool boot_policy,
                         uintn* size, void* buffer);
};
