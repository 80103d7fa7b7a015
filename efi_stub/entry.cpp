#include "efi_stub/entry.h"

#include "efi_stub/command_line.h"
#include "efi_stub/console/log.h"
#include "efi_stub/devicetree/leave_firmware.h"
#include "efi_stub/entropy.h"
#include "efi_stub/event_log.h"
#include "efi_stub/framebuffer.h"
#include "efi_stub/initrd.h"
#include "efi_stub/kernel_region.h"
#include "efi_stub/options.h"
#include "efi_stub/processor.h"
#include "efi_stub/uefi/protocols.h"

namespace {

constexpr efi_guid OSVAR_RESERVATION_LIST_GUID = "888eb0c6-8ede-4ff5-a8f0-9aee5cb977c2"_guid;

// The kernel's own list, which it can no longer ask the firmware to allocate. It starts empty.
struct reservation_list_head {
  uint32_t zeros[4];
};

pool_ptr<framebuffer_record> describe_graphics() {
  uintn handles_size = 0;
  if (locate_handles<graphics_output_protocol>(handles_size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return {};
  }
  pool_ptr<framebuffer_record> record = create_framebuffer_record();
  if (record && failed(select_graphics_mode(*record, handles_size))) {
    drop_framebuffer_record(record);
  }
  return record;
}

// The initial RAM disk has to lie within 512 MiB of the kernel.
uint32_t initrd_hard_limit(uint32_t kernel_destination) {
  constexpr uint32_t reach = 512 * MiB;
  const uint32_t base = round_down(kernel_destination, 4 * MiB);
  return base > no_address_limit - reach ? no_address_limit : base + reach;
}

void apply_runtime_properties() {
  const auto* properties =
      static_cast<efi_rt_properties_table*>(find_table_by_guid(EFI_RT_PROPERTIES_TABLE_GUID));
  if (properties != nullptr &&
      (properties->RuntimeServicesSupported & EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP) == 0) {
    novamap_flag = true;
  }
}

void install_reservation_list() {
  pool_ptr<reservation_list_head> head;
  if (failed(head.allocate(EfiLoaderData))) {
    log_message("Failed to allocate memreserve entry!\n"_error);
    return;
  }
  *head = {};
  if (failed(head.install(OSVAR_RESERVATION_LIST_GUID))) {
    log_message("Failed to install memreserve config table!\n"_error);
  }
  head.keep();
}

efi_status run_boot_sequence(efi_handle image_handle, const loaded_image_protocol& image,
                             uint32_t kernel_destination, const char* command_line) {
  if (auto status = check_processor_support(); failed(status)) return status;

  // The kernel can do without any of these. Each stage reports its own failures.
  const pool_ptr<framebuffer_record> framebuffer = describe_graphics();
  gather_measurement_log();
  ignore(acquire_initrd(image, no_address_limit, initrd_hard_limit(kernel_destination)));
  ignore(install_entropy_record());
  apply_runtime_properties();
  install_reservation_list();

  // Unless this returns, the framebuffer record and the kernel's region pass to the kernel.
  return finish_tree_and_leave_firmware(image_handle, image, kernel_destination, command_line);
}

}  // namespace

[[gnu::used]] efi_status uefi_application_entry(efi_handle image_handle,
                                                efi_system_table* system_table) {
  saved_system_table = system_table;
  if (system_table->Hdr.Signature != EFI_SYSTEM_TABLE_SIGNATURE) return EFI_INVALID_PARAMETER;

  loaded_image_protocol* image = nullptr;
  if (auto status = handle_protocol(image_handle, image); failed(status)) {
    log_message("Failed to get loaded image protocol\n"_error);
    return status;
  }

  const char* command_line = nullptr;
  if (auto status = acquire_command_line(*image, command_line); failed(status)) return status;
  log_message("Booting Osvar Kernel...\n"_info);

  uint32_t kernel_destination = 0;
  page_block kernel_region;
  if (auto status = reserve_kernel_region(kernel_destination, kernel_region); failed(status)) {
    log_message("Failed to relocate kernel\n"_error);
    return status;
  }
  return run_boot_sequence(image_handle, *image, kernel_destination, command_line);
}
