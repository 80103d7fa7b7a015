#include "unpack/scratch_heap.h"

#include <gmock/gmock.h>

#include "support/bytes.h"

namespace {

// Takes the bump allocator through rounding, exhaustion and restart by setting its globals
// directly; the addresses are made up and are not accessed.
TEST(scratch_heap, bumps_until_it_is_full_and_starts_over_when_all_is_released) {
  scratch_heap_start = 0x1001;
  scratch_heap_end = 0x1100;
  scratch_heap_next = 0;
  scratch_alloc_count = 0;

  EXPECT_EQ(scratch_alloc(-1), nullptr);
  EXPECT_EQ(scratch_alloc(0), at_address(0x1008));
  EXPECT_EQ(scratch_alloc(9), at_address(0x1008));
  // The 9 bytes end at 0x1011, which rounds up to 0x1018, and 0x1018 + 0xe8 is exactly the end,
  // 0x1100.
  EXPECT_EQ(scratch_alloc(0xe8), nullptr) << "the last byte is never handed out";

  // Two requests have succeeded, so it takes two releases to start over.
  scratch_release(nullptr);
  EXPECT_EQ(scratch_alloc(1), nullptr) << "a failed request keeps the heap full";
  scratch_release(nullptr);
  EXPECT_EQ(scratch_alloc(0xf7), at_address(0x1008));

  scratch_heap_end = 0;
  EXPECT_EQ(scratch_alloc(INT32_MAX), at_address(0x1100)) << "no bound";
}

}  // namespace
