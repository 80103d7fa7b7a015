// The basic types of 32-bit UEFI. This folder declares only what the stub uses of the firmware.
#pragma once

#include <stddef.h>
#include <stdint.h>

using uintn = uint32_t;
using efi_handle = struct efi_handle_object*;
using efi_event = struct efi_event_object*;
using unused_member = void*;

enum [[nodiscard]] efi_status : uint32_t{
    EFI_SUCCESS = 0,
    EFI_LOAD_ERROR = 0x80000001,
    EFI_INVALID_PARAMETER = 0x80000002,
    EFI_UNSUPPORTED = 0x80000003,
    EFI_BUFFER_TOO_SMALL = 0x80000005,
    EFI_NOT_READY = 0x80000006,
    EFI_OUT_OF_RESOURCES = 0x80000009,
    EFI_NOT_FOUND = 0x8000000e,
    EFI_TIMEOUT = 0x80000012,
};

constexpr bool failed(efi_status status) { return status != EFI_SUCCESS; }

// For a call whose failure changes nothing.
constexpr void ignore(efi_status /*status*/) {}

// For asserting the layout of a record that holds pointers. The host's tests have wider ones.
constexpr bool on_target(bool holds) { return holds || sizeof(void*) != sizeof(uintn); }

struct efi_guid {
  alignas(uint32_t) uint8_t bytes[16];

  bool operator==(const efi_guid&) const = default;
};

// From the published spelling, whose first three groups are stored lowest byte first.
constexpr efi_guid operator""_guid(const char* text, size_t /*length*/) {
  constexpr uint8_t place_in_text[] = {6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34};
  const auto value = [](char digit) { return digit <= '9' ? digit - '0' : digit - 'a' + 10; };

  efi_guid guid{};
  for (size_t i = 0; i < sizeof guid.bytes; ++i) {
    guid.bytes[i] = value(text[place_in_text[i]]) << 4 | value(text[place_in_text[i] + 1]);
  }
  return guid;
}

struct efi_table_header {
  uint64_t Signature;
  uint32_t unused[4];
};
