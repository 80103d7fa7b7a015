#pragma once

#include "efi_stub/devicetree/runtime_map.h"

struct exit_callback_context {
  firmware_memory_map_record* final_map;  // set by the exit
  runtime_remap_table& remap_table;
  void* new_tree;
};

// Ends boot services, with the final memory map installed for the kernel, described in the new tree
// and its runtime regions in the remap table. After a success nothing may print or be freed.
efi_status shut_down_boot_services(efi_handle image_handle, exit_callback_context& context);
