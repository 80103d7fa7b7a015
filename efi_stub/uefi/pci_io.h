#pragma once

#include "efi_stub/uefi/types.h"

constexpr efi_guid EFI_PCI_IO_PROTOCOL_GUID = "4cf5b200-68b8-4ca5-9eec-b23e3f50029a"_guid;

enum efi_pci_io_width : uint32_t { EfiPciIoWidthUint16 = 1 };

struct pci_io_protocol {
  static constexpr efi_guid guid = EFI_PCI_IO_PROTOCOL_GUID;
  using access = efi_status (*)(pci_io_protocol*, efi_pci_io_width, uint32_t offset, uintn count,
                                void* values);

  unused_member unused_1[6];
  struct {
    access Read;
    access Write;
  } Pci;  // the configuration space
  unused_member unused_2[6];
  efi_status (*GetLocation)(pci_io_protocol*, uintn* segment, uintn* bus, uintn* device,
                            uintn* function);
};
static_assert(on_target(offsetof(pci_io_protocol, Pci) == 0x18));
static_assert(on_target(offsetof(pci_io_protocol, GetLocation) == 0x38));
