#pragma once

#include "efi_stub/uefi/types.h"

constexpr efi_guid EFI_RNG_PROTOCOL_GUID = "3152bca5-eade-433d-862e-c01cdc291f44"_guid;
constexpr efi_guid EFI_RNG_ALGORITHM_RAW = "e43176d7-b6e8-4827-b784-7ffdc4b68561"_guid;

struct rng_protocol {
  static constexpr efi_guid guid = EFI_RNG_PROTOCOL_GUID;

  unused_member GetInfo;
  efi_status (*GetRNG)(rng_protocol*, const efi_guid* algorithm, uintn size, uint8_t* bytes);
};
static_assert(on_target(offsetof(rng_protocol, GetRNG) == 0x04));
