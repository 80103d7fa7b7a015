#pragma once

#include "efi_stub/uefi/types.h"

enum measured_event : uint32_t { initrd_event, load_options_event };

// Has the firmware hash the data into PCR 9, or into the register that stands for it, and log that.
// EFI_UNSUPPORTED, without a word, when the firmware measures nothing.
efi_status measure_into_pcr(const void* data, uint32_t size, measured_event event);
