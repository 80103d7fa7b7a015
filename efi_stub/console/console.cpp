#include "efi_stub/console/console.h"

#include <bit>

#include "efi_stub/console/unicode.h"
#include "efi_stub/uefi/event.h"

namespace {

char32_t read_utf8(const char*& text) {
  const auto lead = static_cast<uint8_t>(*text++);
  const uint32_t size = std::countl_one(lead);
  if (size < 2 || size > longest_utf8) return lead;

  char32_t character = lead & 0x7f >> size;
  for (uint32_t i = 0; i < size - 1; ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if ((byte & ~continuation_mask) != continuation_mark) return lead;
    character = character << continuation_bits | (byte & continuation_mask);
  }
  if (character > last_code_point || is_surrogate(character) || utf8_size(character) != size) {
    return lead;
  }
  text += size - 1;
  return character;
}

char16_t* write_utf16(char16_t* out, char32_t character) {
  if (character >= first_paired_code_point) {
    *out++ = first_high_surrogate + ((character - first_paired_code_point) >> surrogate_bits);
    character = first_low_surrogate + (character & surrogate_mask);
  }
  *out++ = character;
  return out;
}

}  // namespace

void console_write_utf8(const char* text) {
  constexpr ptrdiff_t full_chunk = 126;
  char16_t chunk[full_chunk + 2];  // the last character may take two units, and a NUL follows

  while (*text != '\0') {
    char16_t* end = chunk;
    while (*text != '\0' && end - chunk < full_chunk) {
      if (*text == '\n') *end++ = u'\r';
      end = write_utf16(end, read_utf8(text));
    }
    *end = u'\0';
    ignore(console_write_wide(chunk));
  }
}

efi_status console_write_wide(const char16_t* text) {
  simple_text_output_protocol* const output = saved_system_table->ConOut;
  return output->OutputString(output, text);
}

efi_status await_key_or_timeout(uint32_t microseconds, efi_input_key& key) {
  constexpr uint64_t ticks_per_microsecond = 10;
  enum : uintn { key_event, timer_event, event_count };

  simple_text_input_protocol* const input = saved_system_table->ConIn;
  if (input == nullptr) return EFI_UNSUPPORTED;

  efi_event events[event_count] = {input->WaitForKey};
  efi_status status =
      boot_services().CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &events[timer_event]);
  if (failed(status)) return status;
  const event_ptr timer(events[timer_event]);

  status =
      boot_services().SetTimer(timer.get(), TimerRelative, microseconds * ticks_per_microsecond);
  if (failed(status)) return status;

  uintn fired = 0;
  status = boot_services().WaitForEvent(event_count, events, &fired);
  if (failed(status)) return status;
  return fired == timer_event ? EFI_TIMEOUT : input->ReadKeyStroke(input, &key);
}
