#include "efi_stub/console/log.h"

#include "efi_stub/console/console.h"
#include "efi_stub/console/format.h"

int32_t log_threshold = default_log_threshold;

int32_t log_message(const char* message, ...) {
  constexpr char level_mark = '\1';
  constexpr char continuation = 'c';
  constexpr int32_t no_level = -1;
  constexpr int32_t buffer_size = 256;

  const char tag = message[0] == level_mark ? message[1] : '\0';
  const int32_t level = tag >= '0' && tag <= '7' ? tag - '0' : no_level;
  if (level >= log_threshold) return 0;
  if (level != no_level) console_write_utf8("EFI stub: ");
  const char* const format = level != no_level || tag == continuation ? message + 2 : message;

  char text[buffer_size];
  va_list arguments;
  va_start(arguments, message);
  const int32_t length = format_to_buffer(text, buffer_size, format, arguments);
  va_end(arguments);

  console_write_utf8(text);
  if (length < buffer_size) return length;
  console_write_utf8("[Message truncated]\n");
  return -1;
}
