#pragma once

#include "efi_stub/uefi/loaded_image.h"

// The vendor of the device path under which a loader offers the disk, and the key of the table.
constexpr efi_guid OSVAR_EFI_INITRD_MEDIA_GUID = "5568e427-68fc-4f3d-ac74-ca555231cc68"_guid;

// Gives the kernel the initial RAM disk that a loader offers, or else the "initrd=" files. It is no
// failure if there is neither. The limits are those of load_files_named_by_option.
efi_status acquire_initrd(const loaded_image_protocol& image, uint32_t soft_limit,
                          uint32_t hard_limit);
