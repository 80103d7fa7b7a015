#pragma once

#include "efi_stub/uefi/system_table.h"

// The PE/COFF entry point. It returns only when the boot has failed.
//
// All of the stub runs where the firmware loaded it, with nothing relocated: it reaches its data
// relative to the program counter, and has none that would have to be cleared.
extern "C" efi_status uefi_application_entry(efi_handle image_handle,
                                             efi_system_table* system_table);
