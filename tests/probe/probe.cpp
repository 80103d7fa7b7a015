// A kernel that prints what it was handed, one "name = value" a line, and ends the emulator.
#include "support/bytes.h"
#include "tests/probe/checksum.h"
#include "tests/probe/report.h"
#include "tests/probe/uefi_report.h"

extern const uint8_t program_end[];

namespace {

const char* on_or_off(uint32_t bit) { return bit != 0 ? "on" : "off"; }

void report_processor() {
  constexpr uint32_t svc = 0x13;
  constexpr uint32_t hyp = 0x1a;

  uint32_t status = 0;
  asm volatile("mrs %0, cpsr" : "=r"(status));
  const uint32_t mode = status & 0x1f;
  uint32_t control = 0;
  if (mode == hyp) {
    asm volatile("mrc p15, 4, %0, c1, c0, 0" : "=r"(control));  // HSCTLR
  } else {
    asm volatile("mrc p15, 0, %0, c1, c0, 0" : "=r"(control));  // SCTLR
  }

  print("mode = %s\n", mode == svc ? "SVC" : mode == hyp ? "HYP" : "other");
  print("masked = %s%s\n", status & 1 << 7 ? "I" : "", status & 1 << 6 ? "F" : "");
  print("MMU = %s\n", on_or_off(control & 1 << 0));
  print("data cache = %s\n", on_or_off(control & 1 << 2));
  print("instruction cache = %s\n", on_or_off(control & 1 << 12));
}

// The script `seal` puts the CRC and the size of program and filler together between the two.
bool report_own_bytes(const uint8_t* address) {
  constexpr uint32_t seal_size = 8;

  const std::span<const uint8_t> program(address, program_end);
  const uint32_t size = load_le32(program_end + 4);
  const std::span<const uint8_t> filler(program_end + seal_size, size - program.size());
  const bool intact = checksum(filler, checksum(program)) == load_le32(program_end);
  print("own bytes = %u, %s\n", size + seal_size, intact ? "intact" : "DAMAGED");
  return intact;
}

}  // namespace

void run_program(uint32_t r0, uint32_t r1, uint32_t r2, const uint8_t* address) {
  print("probe address = %#x\n", address_of(address));
  print("r0 = %#x\nr1 = %#x\nr2 = %#x\n", r0, r1, r2);
  report_processor();
  const bool intact = report_own_bytes(address);
  if (r1 == UINT32_MAX) report_uefi_start(at_address(r2), address_of(address));
  finish(intact);
}
