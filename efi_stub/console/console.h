// The firmware's console. It is gone once boot services have ended.
#pragma once

#include "efi_stub/uefi/text_console.h"

// Shows each "\n" as CR LF, and each byte of a malformed sequence as the Latin-1 character it is.
void console_write_utf8(const char* text);

efi_status console_write_wide(const char16_t* text);

// EFI_TIMEOUT when no key comes; EFI_UNSUPPORTED when there is no keyboard.
efi_status await_key_or_timeout(uint32_t microseconds, efi_input_key& key);
