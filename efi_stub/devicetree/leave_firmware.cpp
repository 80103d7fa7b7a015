#include "efi_stub/devicetree/leave_firmware.h"

#include <string.h>

#include "efi_stub/console/log.h"
#include "efi_stub/devicetree/exit_boot_services.h"
#include "efi_stub/devicetree/kernel_tree.h"
#include "efi_stub/files.h"
#include "efi_stub/options.h"
#include "efi_stub/processor.h"
#include "efi_stub/secure_boot.h"
#include "support/stack_guard.h"

namespace {

constexpr uint32_t new_tree_room = 2 * MiB;

// Nothing verifies a tree from a file, so it is taken only when nothing is verified anyway.
bool load_tree_files(const loaded_image_protocol& image, const char* command_line,
                     page_block& files) {
  if (evaluate_secure_boot() != secure_boot_disabled) {
    if (strstr(command_line, "dtb=") != nullptr) {
      log_message("Ignoring DTB from command line.\n"_error);
    }
    return true;
  }
  const efi_status status =
      load_files_named_by_option(image, u"dtb=", no_address_limit, no_address_limit, files);
  if (!failed(status) || status == EFI_NOT_READY) return true;
  log_message("Failed to load device tree!\n"_error);
  return false;
}

std::span<const uint8_t> choose_source(const page_block& files) {
  if (files.size() != 0) {
    log_message("Using DTB from command line\n"_info);
    return {files.data(), files.size()};
  }
  const auto tree = find_firmware_device_tree();
  log_message(tree.empty() ? "Generating empty DTB\n"_info
                           : "Using DTB from configuration table\n"_info);
  return tree;
}

bool prepare_new_tree(const loaded_image_protocol& image, const char* command_line,
                      page_block& files, page_block& new_tree) {
  locate_stack_guard();
  if (!load_tree_files(image, command_line, files)) return false;
  const std::span<const uint8_t> source = choose_source(files);
  log_message("Exiting boot services...\n"_info);

  if (failed(allocate_below_limit(new_tree_room, new_tree, no_address_limit))) {
    log_message("Unable to allocate memory for new device tree.\n"_error);
    return false;
  }
  if (!build_kernel_tree({new_tree.data(), new_tree.size()}, source, command_line)) {
    log_message("Unable to construct new device tree.\n"_error);
    return false;
  }
  return true;
}

efi_status try_to_leave(efi_handle image_handle, const loaded_image_protocol& image,
                        uint32_t kernel_destination, const char* command_line) {
  runtime_remap_table remap_table;
  if (auto status = novamap_flag ? EFI_SUCCESS : allocate_remap_table(remap_table);
      failed(status)) {
    log_message("Unable to retrieve UEFI memory map.\n"_error);
    return status;
  }

  page_block files;
  page_block new_tree;
  if (!prepare_new_tree(image, command_line, files, new_tree)) return EFI_LOAD_ERROR;

  exit_callback_context context{nullptr, remap_table, new_tree.data()};
  if (failed(shut_down_boot_services(image_handle, context))) {
    log_message("Exit boot services failed.\n"_error);
    return EFI_LOAD_ERROR;
  }

  files.keep();  // all memory is the kernel's now
  new_tree.keep();
  if (!novamap_flag) apply_remap_table(remap_table, *context.final_map);
  record_exit_processor_mode();
  join_start_up_from_uefi(kernel_destination, context.new_tree, tree_size(context.new_tree));
}

}  // namespace

efi_status finish_tree_and_leave_firmware(efi_handle image_handle,
                                          const loaded_image_protocol& image,
                                          uint32_t kernel_destination, const char* command_line) {
  const efi_status status = try_to_leave(image_handle, image, kernel_destination, command_line);
  log_message("Failed to update FDT and exit boot services\n"_error);
  return status;
}
