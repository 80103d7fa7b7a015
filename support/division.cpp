// Unsigned division under the names of the ARM run-time ABI, for cores that cannot divide.
#include <stdint.h>

#include "support/faults.h"

// The ABI wants the quotient in r0 and the remainder in r1: the two halves of a 64-bit result.
extern "C" uint64_t __aeabi_uidivmod(uint32_t dividend, uint32_t divisor) {
  if (divisor == 0) report_divide_by_zero();

  uint32_t quotient = 0;
  for (int bit = 31; bit >= 0; --bit) {
    if (dividend >> bit >= divisor) {
      dividend -= divisor << bit;
      quotient |= 1U << bit;
    }
  }
  return uint64_t{dividend} << 32 | quotient;
}

extern "C" uint32_t __aeabi_uidiv(uint32_t dividend, uint32_t divisor) {
  return static_cast<uint32_t>(__aeabi_uidivmod(dividend, divisor));
}
