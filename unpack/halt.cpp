#include "unpack/halt.h"

#include "support/faults.h"
#include "unpack/character_output.h"

void halt_with_message(const char* message) {
  write_text("\n\n");
  write_text(message);
  write_text("\n\n -- System halted");
  for (;;) asm volatile("");  // C++ may assume that a loop without any effect ends.
}

void report_divide_by_zero() { halt_with_message("Attempting division by 0!"); }

void report_buffer_overflow() { halt_with_message("detected buffer overflow"); }
