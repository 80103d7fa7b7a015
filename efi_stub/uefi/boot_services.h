#pragma once

#include "efi_stub/uefi/device_path.h"

enum efi_memory_type : uint32_t {
  EfiLoaderData = 2,
  EfiConventionalMemory = 7,
  EfiACPIReclaimMemory = 9,
};

constexpr uint32_t efi_page_size = 4096;
constexpr uint64_t EFI_MEMORY_HOT_PLUGGABLE = uint64_t{1} << 20;
constexpr uint64_t EFI_MEMORY_RUNTIME = uint64_t{1} << 63;

struct efi_memory_descriptor {
  efi_memory_type Type;
  uint64_t PhysicalStart;
  uint64_t VirtualStart;
  uint64_t NumberOfPages;
  uint64_t Attribute;

  uint64_t size() const { return NumberOfPages * efi_page_size; }
  bool is_runtime() const { return (Attribute & EFI_MEMORY_RUNTIME) != 0; }
};
static_assert(offsetof(efi_memory_descriptor, PhysicalStart) == 8);
static_assert(offsetof(efi_memory_descriptor, Attribute) == 32);

enum efi_allocate_type : uint32_t { AllocateMaxAddress = 1, AllocateAddress = 2 };
enum efi_search_type : uint32_t { ByProtocol = 2 };
enum efi_event_type : uint32_t { EVT_TIMER = 0x80000000 };
enum efi_timer_delay : uint32_t { TimerRelative = 2 };

struct efi_boot_services {
  efi_table_header Hdr;
  unused_member unused_1[2];
  efi_status (*AllocatePages)(efi_allocate_type, efi_memory_type, uintn pages, uint64_t* address);
  efi_status (*FreePages)(uint64_t address, uintn pages);
  efi_status (*GetMemoryMap)(uintn* size, void* map, uintn* key, uintn* descriptor_size,
                             uint32_t* descriptor_version);
  efi_status (*AllocatePool)(efi_memory_type, uintn size, void** block);
  efi_status (*FreePool)(void* block);
  efi_status (*CreateEvent)(efi_event_type, uintn notify_tpl, void (*notify)(efi_event, void*),
                            void* notify_context, efi_event* event);
  efi_status (*SetTimer)(efi_event, efi_timer_delay, uint64_t hundreds_of_nanoseconds);
  efi_status (*WaitForEvent)(uintn count, const efi_event* events, uintn* index);
  unused_member unused_2;
  efi_status (*CloseEvent)(efi_event);
  unused_member unused_3[4];
  efi_status (*HandleProtocol)(efi_handle, const efi_guid* protocol, void** interface);
  unused_member unused_4[2];
  efi_status (*LocateHandle)(efi_search_type, const efi_guid* protocol, void* search_key,
                             uintn* size, efi_handle* handles);
  efi_status (*LocateDevicePath)(const efi_guid* protocol, const efi_device_path** path,
                                 efi_handle* device);
  efi_status (*InstallConfigurationTable)(const efi_guid* key, void* table);
  unused_member unused_5[4];
  efi_status (*ExitBootServices)(efi_handle image, uintn map_key);
  unused_member unused_6;
  efi_status (*Stall)(uintn microseconds);
  unused_member unused_7[2];
  efi_status (*DisconnectController)(efi_handle controller, efi_handle driver, efi_handle child);
  unused_member unused_8[5];
  efi_status (*LocateProtocol)(const efi_guid* protocol, void* registration, void** interface);
};
static_assert(on_target(offsetof(efi_boot_services, AllocatePages) == 0x20));
static_assert(on_target(offsetof(efi_boot_services, CloseEvent) == 0x44));
static_assert(on_target(offsetof(efi_boot_services, HandleProtocol) == 0x58));
static_assert(on_target(offsetof(efi_boot_services, LocateHandle) == 0x64));
static_assert(on_target(offsetof(efi_boot_services, ExitBootServices) == 0x80));
static_assert(on_target(offsetof(efi_boot_services, Stall) == 0x88));
static_assert(on_target(offsetof(efi_boot_services, DisconnectController) == 0x94));
static_assert(on_target(offsetof(efi_boot_services, LocateProtocol) == 0xac));
