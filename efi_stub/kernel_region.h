#pragma once

#include "efi_stub/uefi/pages.h"

// Claims the first free place, in the order of the firmware's map, that holds `size` bytes at that
// alignment and not below `lowest`. EFI_NOT_FOUND when there is none below 4 GiB.
efi_status claim_first_free_pages(uint32_t size, uint32_t alignment, page_block& claim,
                                  uint32_t lowest);

// Reserves the memory in which the start-up will build its page directory and unpack the kernel.
efi_status reserve_kernel_region(uint32_t& kernel_destination, page_block& region);
