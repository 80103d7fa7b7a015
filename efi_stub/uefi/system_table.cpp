#include "efi_stub/uefi/system_table.h"

#include <span>

efi_system_table* saved_system_table = nullptr;

const efi_boot_services& boot_services() { return *saved_system_table->BootServices; }

const efi_runtime_services& runtime_services() { return *saved_system_table->RuntimeServices; }

void* find_table_by_guid(const efi_guid& key) {
  for (const efi_configuration_table& entry : std::span(saved_system_table->ConfigurationTable,
                                                        saved_system_table->NumberOfTableEntries)) {
    if (entry.VendorGuid == key) return entry.VendorTable;
  }
  return nullptr;
}
