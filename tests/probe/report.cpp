/*
 * Formats a probe's text on the stack and hands it to the emulator by semihosting, which also ends
 * the run with success or failure.
 */
#include "tests/probe/report.h"

#include "efi_stub/console/format.h"
#include "support/bytes.h"
#include "support/faults.h"

namespace {

enum operation : uint32_t { write_string = 0x04, stop = 0x18 };
enum stop_reason : uint32_t { run_time_error = 0x20023, application_exit = 0x20026 };

}  // namespace

extern "C" void call_semihost(operation what, uint32_t argument);

void print(const char* format, ...) {
  char text[2 * KiB];
  va_list arguments;
  va_start(arguments, format);
  format_to_buffer(text, sizeof text, format, arguments);
  va_end(arguments);
  call_semihost(write_string, address_of(text));
}

void finish(bool success) {
  // The loop keeps the promise not to return, even if the call does.
  for (;;) call_semihost(stop, success ? application_exit : run_time_error);
}

void report_divide_by_zero() { finish(false); }

void report_buffer_overflow() { finish(false); }
