// The way to everything of the firmware's.
#pragma once

#include "efi_stub/uefi/boot_services.h"
#include "efi_stub/uefi/runtime_services.h"
#include "efi_stub/uefi/text_console.h"

constexpr uint64_t EFI_SYSTEM_TABLE_SIGNATURE = 0x5453595320494249;

struct efi_configuration_table {
  efi_guid VendorGuid;
  void* VendorTable;
};
static_assert(on_target(sizeof(efi_configuration_table) == 20));

struct efi_system_table {
  efi_table_header Hdr;
  unused_member unused_1[3];
  simple_text_input_protocol* ConIn;
  unused_member unused_2;
  simple_text_output_protocol* ConOut;
  unused_member unused_3[2];
  efi_runtime_services* RuntimeServices;
  efi_boot_services* BootServices;
  uintn NumberOfTableEntries;
  efi_configuration_table* ConfigurationTable;
};
static_assert(on_target(offsetof(efi_system_table, ConIn) == 0x24));
static_assert(on_target(offsetof(efi_system_table, ConOut) == 0x2c));
static_assert(on_target(offsetof(efi_system_table, RuntimeServices) == 0x38));
static_assert(on_target(offsetof(efi_system_table, ConfigurationTable) == 0x44));

extern efi_system_table* saved_system_table;

const efi_boot_services& boot_services();
const efi_runtime_services& runtime_services();

// The first configuration table under that key, or null.
void* find_table_by_guid(const efi_guid& key);
