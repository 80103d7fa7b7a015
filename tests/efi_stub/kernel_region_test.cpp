/*
 * Runs the stub's page allocation over made-up memory maps and checks where the kernel region,
 * other aligned claims and the initial RAM disk may go. Each test fills in the map before it
 * allocates, then compares addresses, page ownership or the limits passed to the firmware.
 */
#include "efi_stub/kernel_region.h"

#include <gmock/gmock.h>

#include "tests/rigs/fake_devices.h"

namespace {

// The default of 34 MiB is the smallest size accepted for the 32 MiB region; one page less is
// refused below.
efi_memory_descriptor free_memory(uint64_t start, uint32_t size = 34 * MiB,
                                  uint64_t attribute = 0) {
  return {uefi::conventional_memory, start, 0, size / uefi::page_size, attribute};
}

TEST(kernel_region, is_32_mib_of_the_first_free_place_that_fits) {
  // The base is a multiple of 2 MiB and the region begins 0x3000 above it, so memory may start up
  // to 0x3000 late; at 0x4000 the base moves up. In the last map, 0xfde01000 + 34 MiB passes 4 GiB
  // by one page, and 0x80000000 wins over 0x40000000 because map order decides.
  const struct {
    std::vector<efi_memory_descriptor> map;
    uint32_t base;
    const char* message;
  } cases[] = {
      {{free_memory(0)}, 0, ""},
      {{free_memory(0x40001000)}, 0x40000000, ""},
      {{free_memory(0x40003000)}, 0x40000000, ""},
      {{free_memory(0x40004000)},
       0x40200000,
       "EFI stub: Free memory starts at 0x40004000, setting kernel_base to 0x40200000\n"},
      {{free_memory(0xfde00000)}, 0xfde00000, ""},
      {{free_memory(0, 34 * MiB - 4 * KiB),
        free_memory(0x10000000, 99 * MiB, uefi::memory_hot_pluggable),
        {uefi::loader_data, 0x20000000, 0, 0x8000, 0},
        free_memory(0x100000000),
        free_memory(0xfde01000),
        free_memory(0x80000000),
        free_memory(0x40000000)},
       0x80000000,
       ""},
  };
  for (const auto& [map, base, message] : cases) {
    fake_firmware firmware;
    firmware.memory_map = map;
    uint32_t destination = 0;
    page_block region;
    ASSERT_EQ(reserve_kernel_region(destination, region), uefi::success);
    EXPECT_EQ(destination, base + 0x8000);
    EXPECT_TRUE(firmware.owns_pages(base + 0x3000, 32 * MiB));
    EXPECT_EQ(firmware.pages_in_use(), 32 * MiB / uefi::page_size);
    EXPECT_EQ(firmware.console(), message);
  }
}

TEST(kernel_region, a_claim_passes_over_what_is_too_low_too_small_once_aligned_or_refused) {
  fake_firmware firmware;
  // With the minimum of 0x101000, the first range aligns to its own end, the second has only
  // 0x1000 bytes left from 0x300000, and the third is refused by the firmware.
  firmware.memory_map = {free_memory(0, 2 * MiB), free_memory(0x201000, 1 * MiB),
                         free_memory(0x400000), free_memory(0x8001000)};
  firmware.fail("AllocatePages", uefi::not_found);
  page_block claim;
  EXPECT_EQ(claim_first_free_pages(1 * MiB, 1 * MiB, claim, 0x101000), uefi::success);
  EXPECT_EQ(claim.address(), 0x8100000);
}

TEST(pages, a_size_near_4_gib_does_not_wrap_to_a_small_block) {
  fake_firmware firmware;
  page_block block;
  // Rounded up to whole pages this is 2^32, which would become 0 in 32 bits.
  EXPECT_EQ(allocate_below_limit(0xfffff001, block, UINT32_MAX), uefi::out_of_resources);
}

TEST(kernel_region, sets_the_limit_of_the_initial_ram_disk) {
  // The limit is the RAM start rounded down to 4 MiB, plus 512 MiB, less one: 0x40200000 gives
  // 0x40000000 + 0x20000000 - 1.
  for (const auto& [ram, limit] : {std::pair{0x40200000U, 0x5fffffffU},
                                   {0xdfc00000U, 0xffbfffffU},
                                   {0xe0000000U, 0xffffffffU}}) {
    fake_firmware firmware;
    const fake_initrd_loader loader(bytes(1));
    firmware.memory_map = {free_memory(ram)};
    EXPECT_EQ(firmware.boot(), uefi::success);
    EXPECT_EQ(hex(firmware.page_limits.at(0)), hex(limit));
  }
}

}  // namespace
