#pragma once

#include "efi_stub/uefi/types.h"

// The head of a node. Nodes follow each other without padding, so it lies at any alignment.
struct efi_device_path {
  uint8_t Type;
  uint8_t SubType;
  uint8_t Length[2];  // of the whole node
};

constexpr uint8_t MEDIA_DEVICE_PATH = 4;
constexpr uint8_t MEDIA_VENDOR_DP = 3;
constexpr uint8_t MEDIA_FILEPATH_DP = 4;
constexpr efi_device_path end_of_device_path = {0x7f, 0xff, {sizeof(efi_device_path), 0}};
