#include "support/bytes.h"
#include "unpack/character_output.h"
#include "unpack/halt.h"
#include "unpack/scratch_heap.h"
#include "unpack/unpack_xz_buffer.h"

extern const uint8_t payload_start[];
extern const uint8_t payload_end[];

// Called once by the start-up, with the address table raised and the zeroed data cleared. Returns
// only when the kernel stands at `output`.
extern "C" int unpack_payload(uint8_t* output, uintptr_t heap_start, uintptr_t heap_end) {
  scratch_heap_start = heap_start;
  scratch_heap_end = heap_end;

  // The start-up has made room for this many bytes and no more: this code may stand right above.
  const std::span<const uint8_t> payload(payload_start, payload_end);
  const uint32_t kernel_size = load_le32(payload.last<sizeof kernel_size>().data());

  write_text("Uncompressing Osvar...");
  unpack_xz_buffer(payload, {output, kernel_size}, halt_with_message);
  write_text(" done, booting the kernel.\n");
  return 0;
}
