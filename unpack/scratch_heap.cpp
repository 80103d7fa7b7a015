#include "unpack/scratch_heap.h"

#include "support/bytes.h"

// Allocation only moves scratch_heap_next up; memory comes back all at once, when the count of
// live blocks returns to 0.
uintptr_t scratch_heap_start;
uintptr_t scratch_heap_end;
uintptr_t scratch_heap_next;
int32_t scratch_alloc_count;

void* scratch_alloc(int32_t size) {
  constexpr uint32_t block_alignment = 8;
  if (size < 0) return nullptr;

  const uintptr_t base = scratch_heap_next != 0 ? scratch_heap_next : scratch_heap_start;
  const uintptr_t block = round_up(base, block_alignment);
  scratch_heap_next = block + size;
  // The raised scratch_heap_next stays and nothing is counted, so a failed request needs no
  // release.
  if (scratch_heap_end != 0 && scratch_heap_next >= scratch_heap_end) return nullptr;

  ++scratch_alloc_count;
  return at_address(block);
}

void scratch_release(void* /*block*/) {
  if (--scratch_alloc_count == 0) scratch_heap_next = scratch_heap_start;
}
