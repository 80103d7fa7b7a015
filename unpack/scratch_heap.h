// The decoder's memory: a bump allocator that starts over when every block has been released.
#pragma once

#include <stdint.h>

extern uintptr_t scratch_heap_start;
extern uintptr_t scratch_heap_end;   // 0: no bound
extern uintptr_t scratch_heap_next;  // 0: scratch_heap_start
extern int32_t scratch_alloc_count;

// Returns an 8-byte aligned block, or null. Once a request has found no room, every later one fails
// too until the heap starts over.
void* scratch_alloc(int32_t size);

void scratch_release(void* block);
