#include "efi_stub/memory_map.h"

namespace {

efi_status get_memory_map(firmware_memory_map_record& map, void* descriptors) {
  map.memory_map_size = map.descriptor_capacity;
  return boot_services().GetMemoryMap(&map.memory_map_size, descriptors, &map.memory_map_key,
                                      &map.descriptor_size, &map.descriptor_version);
}

}  // namespace

efi_status probe_memory_map(firmware_memory_map_record& head) {
  head = {};
  return get_memory_map(head, nullptr) == EFI_BUFFER_TOO_SMALL ? EFI_SUCCESS : EFI_LOAD_ERROR;
}

efi_status capture_memory_map(pool_ptr<firmware_memory_map_record>& map, bool install) {
  constexpr uint32_t spare_descriptors = 32;

  firmware_memory_map_record head;
  if (auto status = probe_memory_map(head); failed(status)) return status;
  const uint32_t capacity = head.memory_map_size + spare_descriptors * head.descriptor_size;

  efi_status status =
      map.allocate(install ? EfiACPIReclaimMemory : EfiLoaderData, sizeof head + capacity);
  if (failed(status)) return status;
  map->descriptor_capacity = capacity;

  if (install) status = map.install(OSVAR_FIRMWARE_MEMORY_MAP_GUID);
  if (!failed(status)) status = read_memory_map(*map);
  if (failed(status)) map.reset();
  return status;
}

efi_status read_memory_map(firmware_memory_map_record& map) {
  return get_memory_map(map, map.descriptors());
}
