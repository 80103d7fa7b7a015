#pragma once

#include "efi_stub/uefi/types.h"

constexpr efi_guid OSVAR_MEASUREMENT_LOG_GUID = "b7799cb0-eca2-4943-9667-1fae07b747fa"_guid;

// Gives the kernel a copy of the firmware's log of measurements, if there is one. Later events go
// to the firmware's final-events table.
void gather_measurement_log();
