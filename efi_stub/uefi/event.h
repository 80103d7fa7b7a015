#pragma once

#include <memory>

#include "efi_stub/uefi/system_table.h"

struct event_closer {
  void operator()(efi_event event) const { ignore(boot_services().CloseEvent(event)); }
};

using event_ptr = std::unique_ptr<efi_event_object, event_closer>;
