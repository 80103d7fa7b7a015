// Prints the ticks that liblzma takes to decode a stream on bare metal.
#include <lzma.h>
#include <stdlib.h>

#include "support/bytes.h"
#include "tests/probe/report.h"

namespace {

// The script `run` puts the stream in place.
constexpr uint32_t stream_address = 0x50000000;
constexpr uint32_t output_address = 0x54000000;
constexpr uint32_t buffer_size = 64 * MiB;

uint32_t heap_next = 0x58000000;

uint32_t read_ticks() {
  uint32_t low = 0;
  uint32_t high = 0;
  asm volatile(".arch armv7-a\n mrrc p15, 1, %0, %1, c14" : "=r"(low), "=r"(high) : : "memory");
  return low;
}

}  // namespace

// The emulator's RAM starts zeroed, and no block is used twice.
void* calloc(size_t count, size_t size) {
  void* const block = at_address(heap_next);
  heap_next += round_up(count * size, 8);
  return block;
}

void* malloc(size_t size) { return calloc(1, size); }

void free(void* /*block*/) {}

void run_program(uint32_t /*r0*/, uint32_t /*r1*/, uint32_t /*r2*/, const uint8_t* /*address*/) {
  uint64_t memory_limit = UINT64_MAX;
  size_t consumed = 0;
  size_t produced = 0;

  const uint32_t start = read_ticks();
  const lzma_ret result =
      lzma_stream_buffer_decode(&memory_limit, 0, nullptr, at_address(stream_address), &consumed,
                                buffer_size, at_address(output_address), &produced, buffer_size);
  print("%u\n", read_ticks() - start);
  finish(result == LZMA_OK);
}
