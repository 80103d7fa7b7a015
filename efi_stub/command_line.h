#pragma once

#include "efi_stub/uefi/loaded_image.h"

// Measures the load options, turns them into the UTF-8 line that the kernel gets, and applies the
// options in it. The line stays allocated for good.
efi_status acquire_command_line(const loaded_image_protocol& image, const char*& command_line);
