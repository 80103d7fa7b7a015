#include "efi_stub/devicetree/pci_bus_masters.h"

#include <optional>
#include <span>

#include "efi_stub/console/log.h"
#include "efi_stub/uefi/pci_io.h"
#include "efi_stub/uefi/pool.h"
#include "efi_stub/uefi/protocols.h"

namespace {

enum configuration_register : uint32_t { command_register = 0x04, class_register = 0x0a };

constexpr uint16_t bus_master_enable = 1U << 2;
constexpr uint16_t vga_class = 0x0300;
constexpr uint16_t pci_bridge_class = 0x0604;

pci_io_protocol* device_of(efi_handle handle) {
  pci_io_protocol* device = nullptr;
  ignore(handle_protocol(handle, device));
  return device;
}

std::optional<uint16_t> read_register(pci_io_protocol& device, configuration_register offset) {
  uint16_t value = 0;
  if (failed(device.Pci.Read(&device, EfiPciIoWidthUint16, offset, 1, &value))) return std::nullopt;
  return value;
}

// A display keeps its driver, or the framebuffer would go with it.
bool should_lose_driver(pci_io_protocol& device) {
  uintn segment = 0;
  uintn bus = 0;
  uintn slot = 0;
  uintn function = 0;
  if (failed(device.GetLocation(&device, &segment, &bus, &slot, &function)) || bus == 0) {
    return false;
  }
  const auto kind = read_register(device, class_register);
  return kind && *kind != vga_class;
}

void stop_if_bridge(pci_io_protocol& device) {
  if (read_register(device, class_register) != pci_bridge_class) return;
  uint16_t command = read_register(device, command_register).value_or(0);
  if ((command & bus_master_enable) == 0) return;

  command &= ~bus_master_enable;
  if (failed(device.Pci.Write(&device, EfiPciIoWidthUint16, command_register, 1, &command))) {
    log_message("Failed to disable PCI busmastering\n"_error);
  }
}

}  // namespace

void quiesce_pci_bus_masters() {
  uintn size = 0;
  pool_ptr<efi_handle> pci_handle;
  efi_status status = locate_handles<pci_io_protocol>(size, nullptr);
  if (status == EFI_SUCCESS || status == EFI_NOT_FOUND) return;
  if (status == EFI_BUFFER_TOO_SMALL) {
    if (failed(pci_handle.allocate(EfiLoaderData, size))) {
      log_message("Failed to allocate memory for 'pci_handle'\n"_error);
      return;
    }
    status = locate_handles<pci_io_protocol>(size, pci_handle.get());
  }
  if (failed(status)) {
    log_message("Failed to locate PCI I/O handles'\n"_error);
    return;
  }

  // A driver may need the bus to stop its device, so the bridges come after all of them.
  const std::span<const efi_handle> handles(pci_handle.get(), size / sizeof(efi_handle));
  for (efi_handle handle : handles) {
    if (auto* device = device_of(handle); device != nullptr && should_lose_driver(*device)) {
      ignore(boot_services().DisconnectController(handle, nullptr, nullptr));
    }
  }
  for (efi_handle handle : handles) {
    if (auto* device = device_of(handle)) stop_if_bridge(*device);
  }
}
