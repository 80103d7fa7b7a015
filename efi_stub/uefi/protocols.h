// Protocols are asked for by their type, which carries the GUID.
#pragma once

#include "efi_stub/uefi/system_table.h"

// The compiler would fetch the address of a static member from the address table. This copy it
// reaches relative to the program counter.
template <typename Protocol>
static constexpr efi_guid guid_of = Protocol::guid;

void* locate_interface(const efi_guid& protocol);
efi_status handle_interface(efi_handle handle, const efi_guid& protocol, void*& interface);

// Null when the firmware has none.
template <typename Protocol>
static Protocol* locate_protocol() {
  return static_cast<Protocol*>(locate_interface(guid_of<Protocol>));
}

// `protocol` is null after a failure.
template <typename Protocol>
static efi_status handle_protocol(efi_handle handle, Protocol*& protocol) {
  void* interface;
  const efi_status status = handle_interface(handle, guid_of<Protocol>, interface);
  protocol = static_cast<Protocol*>(interface);
  return status;
}

// Finds the protocol on the device to which `path` leads, and moves `path` past that device.
template <typename Protocol>
static efi_status locate_device_protocol(const efi_device_path*& path, Protocol*& protocol) {
  efi_handle device = nullptr;
  const efi_status status = boot_services().LocateDevicePath(&guid_of<Protocol>, &path, &device);
  return failed(status) ? status : handle_protocol(device, protocol);
}

// `size` counts bytes: first the room in `handles`, then what the list takes.
template <typename Protocol>
static efi_status locate_handles(uintn& size, efi_handle* handles) {
  return boot_services().LocateHandle(ByProtocol, &guid_of<Protocol>, nullptr, &size, handles);
}
