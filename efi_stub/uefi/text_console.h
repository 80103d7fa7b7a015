#pragma once

#include "efi_stub/uefi/types.h"

struct efi_input_key {
  uint16_t ScanCode;
  char16_t UnicodeChar;
};

struct simple_text_input_protocol {
  unused_member Reset;
  efi_status (*ReadKeyStroke)(simple_text_input_protocol*, efi_input_key* key);
  efi_event WaitForKey;
};
static_assert(on_target(offsetof(simple_text_input_protocol, WaitForKey) == 0x08));

struct simple_text_output_protocol {
  unused_member Reset;
  efi_status (*OutputString)(simple_text_output_protocol*, const char16_t* text);
};
static_assert(on_target(offsetof(simple_text_output_protocol, OutputString) == 0x04));
