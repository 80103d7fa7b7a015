#include "tests/probe/report.h"

void run_program(uint32_t r0, uint32_t /*r1*/, uint32_t /*r2*/, const uint8_t* /*address*/) {
  print("%u\n", r0);  // the ticks since reset
  finish(true);
}
