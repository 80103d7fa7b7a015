#pragma once

#include "efi_stub/uefi/types.h"

// The key of the table, and the vendor of the variable "RandomSeed".
constexpr efi_guid OSVAR_ENTROPY_RECORD_GUID = "1ce1e5bc-7ceb-42f2-81e5-8aadf180f57b"_guid;

// Gives the kernel a seed: bytes from the firmware's RNG, then the variable, which is deleted, then
// the seed that an earlier loader has installed. No seed byte is left in memory that is freed.
efi_status install_entropy_record();
