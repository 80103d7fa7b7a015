#pragma once

#include "efi_stub/uefi/device_path.h"

constexpr efi_guid EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID =
    "05c99a21-c70f-4ad2-8a5f-35df3343f51e"_guid;

struct device_path_from_text_protocol {
  static constexpr efi_guid guid = EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID;

  unused_member ConvertTextToDeviceNode;
  efi_device_path* (*ConvertTextToDevicePath)(const char16_t* text);  // from the pool, or null
};
static_assert(on_target(offsetof(device_path_from_text_protocol, ConvertTextToDevicePath) == 0x04));
