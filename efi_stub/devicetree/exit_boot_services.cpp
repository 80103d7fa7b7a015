#include "efi_stub/devicetree/exit_boot_services.h"

#include "efi_stub/devicetree/kernel_tree.h"
#include "efi_stub/devicetree/pci_bus_masters.h"
#include "efi_stub/options.h"

namespace {

// Runs between the reading of the map and the exit, when any call of the firmware could change it.
efi_status record_memory_map_in_tree(firmware_memory_map_record& map,
                                     exit_callback_context& context) {
  context.final_map = &map;
  if (!fill_remap_table(map, context.remap_table)) return EFI_LOAD_ERROR;
  return write_memory_map_properties(context.new_tree, map) ? EFI_SUCCESS : EFI_LOAD_ERROR;
}

}  // namespace

efi_status shut_down_boot_services(efi_handle image_handle, exit_callback_context& context) {
  if (disable_early_pci_dma_flag) quiesce_pci_bus_masters();

  pool_ptr<firmware_memory_map_record> record;
  if (auto status = capture_memory_map(record, true); failed(status)) return status;
  if (auto status = record_memory_map_in_tree(*record, context); failed(status)) return status;

  // Even an exit that fails may end the firmware's memory services.
  firmware_memory_map_record& map = *record.keep();
  if (auto status = boot_services().ExitBootServices(image_handle, map.memory_map_key);
      status != EFI_INVALID_PARAMETER) {
    return status;
  }

  // An event has changed the map since it was read. The first call has stopped those, so one more
  // try is enough.
  if (auto status = read_memory_map(map); failed(status)) return status;
  if (auto status = record_memory_map_in_tree(map, context); failed(status)) return status;
  return boot_services().ExitBootServices(image_handle, map.memory_map_key);
}
