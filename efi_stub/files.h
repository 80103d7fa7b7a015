#pragma once

#include "efi_stub/uefi/device_path_from_text.h"
#include "efi_stub/uefi/loaded_image.h"
#include "efi_stub/uefi/pages.h"

extern device_path_from_text_protocol* path_from_text_cache;

// Loads every file that the raw load options name after `key`, back to back in one block. A name is
// a device path in text form, or else a path on the image's own volume. The block lies below
// `soft_limit` if it can, and below `hard_limit` in any case. EFI_NOT_READY: there was nothing to
// load. `files` changes only on success.
efi_status load_files_named_by_option(const loaded_image_protocol& image, std::u16string_view key,
                                      uint32_t soft_limit, uint32_t hard_limit, page_block& files);
