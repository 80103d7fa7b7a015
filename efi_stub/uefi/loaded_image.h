#pragma once

#include <string_view>

#include "efi_stub/uefi/types.h"

constexpr efi_guid EFI_LOADED_IMAGE_PROTOCOL_GUID = "5b1b31a1-9562-11d2-8e3f-00a0c969723b"_guid;

struct loaded_image_protocol {
  static constexpr efi_guid guid = EFI_LOADED_IMAGE_PROTOCOL_GUID;

  uint32_t Revision;
  unused_member unused_1[2];
  efi_handle DeviceHandle;
  unused_member unused_2[2];
  uint32_t LoadOptionsSize;
  const char16_t* LoadOptions;

  uint32_t options_size() const { return LoadOptions == nullptr ? 0 : LoadOptionsSize; }

  // They need not end with a NUL, and may hold one anywhere.
  std::u16string_view options() const { return {LoadOptions, options_size() / sizeof(char16_t)}; }
};
static_assert(on_target(offsetof(loaded_image_protocol, DeviceHandle) == 0x0c));
static_assert(on_target(offsetof(loaded_image_protocol, LoadOptionsSize) == 0x18));
