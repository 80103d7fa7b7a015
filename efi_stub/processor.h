#pragma once

#include "efi_stub/uefi/types.h"

// Tells the kernel in what state the firmware ran the stub, and refuses a processor that lacks the
// large physical address extension.
efi_status check_processor_support();

// Adds the state in which the stub leaves. Only after check_processor_support has succeeded.
void record_exit_processor_mode();
