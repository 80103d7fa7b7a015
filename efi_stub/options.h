// The options of the command line that steer the stub itself.
#pragma once

#include "efi_stub/uefi/types.h"

constexpr uint32_t longest_command_line = 1023;

extern bool noinitrd_flag;
extern bool novamap_flag;
extern bool disable_early_pci_dma_flag;

// Sets these flags, log_threshold and graphics_request. Fails only for lack of memory.
efi_status apply_boot_options(const char* line);

// Cuts the parameter at `text` into its name and its value, which is null if there is no '='.
// Returns where the next parameter starts.
char* split_next_parameter(char* text, const char*& name, const char*& value);
