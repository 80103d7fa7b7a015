#pragma once

#include "efi_stub/uefi/loaded_image.h"

// The last stage: builds the kernel's device tree, ends boot services and joins the start-up.
// Returns only when it has failed, with what it took given back.
efi_status finish_tree_and_leave_firmware(efi_handle image_handle,
                                          const loaded_image_protocol& image,
                                          uint32_t kernel_destination, const char* command_line);

// The one name of boot/ that the stub knows.
extern "C" [[noreturn]] void join_start_up_from_uefi(uint32_t kernel_destination, const void* tree,
                                                     uint32_t tree_size);
