#include "efi_stub/uefi/protocols.h"

void* locate_interface(const efi_guid& protocol) {
  void* interface = nullptr;
  return failed(boot_services().LocateProtocol(&protocol, nullptr, &interface)) ? nullptr
                                                                                : interface;
}

efi_status handle_interface(efi_handle handle, const efi_guid& protocol, void*& interface) {
  const efi_status status = boot_services().HandleProtocol(handle, &protocol, &interface);
  if (failed(status)) interface = nullptr;
  return status;
}
