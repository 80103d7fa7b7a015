#pragma once

#include <stdint.h>

enum secure_boot_state : uint32_t {
  secure_boot_undetermined = 1,
  secure_boot_disabled = 2,
  secure_boot_enabled = 3,
};

secure_boot_state evaluate_secure_boot();
