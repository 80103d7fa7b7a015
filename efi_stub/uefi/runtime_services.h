#pragma once

#include "efi_stub/uefi/types.h"

constexpr efi_guid EFI_GLOBAL_VARIABLE = "8be4df61-93ca-11d2-aa0d-00e098032b8c"_guid;
constexpr uint32_t EFI_VARIABLE_NON_VOLATILE = 1U << 0;

struct efi_runtime_services {
  efi_table_header Hdr;
  unused_member unused_1[4];
  efi_status (*SetVirtualAddressMap)(uintn size, uintn descriptor_size, uint32_t descriptor_version,
                                     void* map);
  unused_member unused_2;
  efi_status (*GetVariable)(const char16_t* name, const efi_guid* vendor, uint32_t* attributes,
                            uintn* size, void* data);
  unused_member unused_3;
  efi_status (*SetVariable)(const char16_t* name, const efi_guid* vendor, uint32_t attributes,
                            uintn size, const void* data);
};
static_assert(on_target(offsetof(efi_runtime_services, SetVirtualAddressMap) == 0x28));
static_assert(on_target(offsetof(efi_runtime_services, GetVariable) == 0x30));
static_assert(on_target(offsetof(efi_runtime_services, SetVariable) == 0x38));

constexpr efi_guid EFI_RT_PROPERTIES_TABLE_GUID = "eb66918a-7eef-402a-842e-931d21c38ae9"_guid;
constexpr uint32_t EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP = 1U << 7;

struct efi_rt_properties_table {
  uint16_t Version;
  uint16_t Length;
  uint32_t RuntimeServicesSupported;
};
