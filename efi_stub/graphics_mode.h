#pragma once

#include "efi_stub/uefi/graphics_output.h"

// Carries out graphics_request. One that cannot be met is reported, and the mode stays.
void apply_graphics_request(graphics_output_protocol& device);
